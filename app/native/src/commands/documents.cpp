/*
 * Lets the user pick the agreement PDF and returns it as one record holding name, size, hash and
 * base64 contents. The picked path is resolved, checked and read once into a buffer, and the later
 * checks, the hash and the encoding all work on that buffer, so they describe the same bytes. The
 * helpers clean the file name and format sizes and digests. Each refusal ends the command with a
 * code and a sentence for the user.
 */
#include "documents.hpp"
#include "text.hpp"

#include "utf8.hpp"

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace plim {

namespace {

Outcome refuse(const char* code, const std::string& message) {
  return Outcome::failure(command_error(code, message));
}


// Decodes well-formed UTF-8 (the input already went through the lossy repair).
std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length. A stray continuation byte such as 0x80 would count as
    // a two-byte lead, which is why the input must be repaired first.
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes (3 << 6) | 0x29 =
    // U+00E9.
    for (int k = 1; k < len && i + k < text.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

// The inverse of code_points. The lead byte carries the length mark and the top bits, each later
// byte six more: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool is_dropped(char32_t cp) {
  // Covers the C0 controls, DEL, the C1 controls and both kinds of slash. A backslash is legal in
  // a POSIX file name, so it can still be present after the cut at "/".
  return cp <= 0x1F || cp == U'/' || cp == U'\\' || (cp >= 0x7F && cp <= 0x9F);
}

// Counted in code points, not bytes, so a kept name can take up to 1020 bytes of UTF-8.
constexpr std::size_t FILENAME_MAX_CHARS = 255;

}  // namespace

std::optional<std::string> sanitize_filename(std::string_view path) {
  // The last component; a path ending in "/" has none.
  const auto slash = path.find_last_of('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last.empty()) return std::nullopt;
  // Dropping comes before trimming, so a space that was hidden behind a control character is still
  // trimmed. "/tmp/ a\tb.pdf " ends up as "ab.pdf".
  std::vector<char32_t> kept;
  for (char32_t cp : code_points(to_utf8_lossy(last)))
    if (!is_dropped(cp)) kept.push_back(cp);
  std::size_t begin = 0, end = kept.size();
  while (begin < end && is_unicode_space(kept[begin])) ++begin;
  while (end > begin && is_unicode_space(kept[end - 1])) --end;
  // Nothing but dropped characters and spaces counts as no name. Beyond the limit the front is
  // cut: with 260 characters kept, begin moves to 5.
  if (begin == end) return std::nullopt;
  // The end survives, so the extension does.
  if (end - begin > FILENAME_MAX_CHARS) begin = end - FILENAME_MAX_CHARS;
  std::string out;
  for (std::size_t i = begin; i < end; ++i) append_utf8(out, kept[i]);
  return out;
}

std::string format_mib(std::size_t bytes) {
  const std::size_t mib = 1024 * 1024;
  // The tenth is cut, not rounded: 1572864 bytes read "1.5 MB", one byte fewer reads "1.4 MB".
  return std::to_string(bytes / mib) + "." + std::to_string((bytes % mib) * 10 / mib) + " MB";
}

std::string sha256_hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(length * 2);
  // The high half of each byte goes first, so 0x4F becomes "4f".
  for (unsigned int i = 0; i < length; ++i) {
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0F];
  }
  return out;
}

std::string base64_encode(std::string_view bytes) {
  // Four characters for every started group of three bytes: 5 bytes need 8. EVP_EncodeBlock also
  // writes a closing NUL, which falls on the string's own terminator and is not in the returned
  // count.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

Outcome pick_agreement_document(ShellServices& shell) {
  auto pick = shell.pick_file("Choose the signed agreement PDF", {{"PDF", {"pdf"}}});
  if (!pick) return refuse("PICKER_DISMISSED", "No file was chosen.");
  if (!pick->local || pick->path.empty())
    return refuse("PATH_NOT_FOUND",
                  "That selection is not a path on this machine (the dialog answered a location that is not a local file).");
  const std::string chosen = pick->path;

  // realpath allocates the result with malloc, hence free as the deleter. Links are resolved here,
  // so the file name in the record is that of the link's target.
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(chosen.c_str(), nullptr), std::free);
  if (!real) return refuse("PATH_NOT_FOUND", "Nothing exists at " + to_utf8_lossy(chosen) + " (" + os_error(errno) + ").");
  const std::string path = real.get();
  const std::string shown = to_utf8_lossy(path);

  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return refuse("READ_FAILED", shown + " could not be inspected (" + os_error(errno) + ").");
  if (!S_ISREG(st.st_mode)) return refuse("PATH_NOT_A_FILE", shown + " is not a file. Choose the exported PDF.");
  const std::string limit = format_mib(AGREEMENT_PDF_MAX_BYTES);
  auto too_large = [&](std::size_t size) {
    return refuse("FILE_TOO_LARGE", "That PDF is " + format_mib(size) + " and the limit is " + limit +
                                        ". Export it again with the images compressed, or split it.");
  };
  // Refuses by the reported size before anything is read; the count of bytes really read is tested
  // again below.
  if (static_cast<std::uint64_t>(st.st_size) > AGREEMENT_PDF_MAX_BYTES) return too_large(static_cast<std::size_t>(st.st_size));

  // Non-blocking, so a file swapped for a FIFO after the check cannot hang the pick.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse("READ_FAILED", shown + " could not be read (" + os_error(errno) + ").");
  // The read stops one byte past the cap: enough to know the file grew.
  std::string bytes;
  bytes.resize(AGREEMENT_PDF_MAX_BYTES + 1);
  std::size_t got = 0;
  int read_errno = 0;
  // A read may return fewer bytes than asked, so it repeats until the end of the file or a full
  // buffer. EINTR only means a signal came in between and is retried.
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      // Kept aside because the close below may change errno.
      read_errno = errno;
      break;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (read_errno != 0) return refuse("READ_FAILED", shown + " could not be read (" + os_error(read_errno) + ").");
  bytes.resize(got);

  // Tested before the signature, so an empty file gets its own message and not NOT_A_PDF.
  if (got == 0) return refuse("FILE_EMPTY", shown + " is empty. That is a file that failed to copy, not a contract.");
  if (got > AGREEMENT_PDF_MAX_BYTES) return too_large(got);
  if (got < 5 || bytes.compare(0, 5, "%PDF-") != 0)
    return refuse("NOT_A_PDF", shown +
                                   " does not begin with %PDF-, so it is not a PDF whatever it is named. Export the "
                                   "agreement as a PDF and choose that file.");
  auto filename = sanitize_filename(path);
  if (!filename) return refuse("NO_FILENAME", shown + " has no usable file name.");

  // `byteSize` and `sha256` describe the raw bytes, not the longer base64 text in `bytes`.
  Json picked = Json::object();
  picked["filename"] = *filename;
  picked["mime"] = "application/pdf";
  picked["byteSize"] = got;
  picked["sha256"] = sha256_hex(bytes);
  picked["bytes"] = base64_encode(bytes);
  return Outcome::success(std::move(picked));
}

void register_document_commands(CommandTable& table) {
  // Runs in its own task: it waits there for the modal dialog.
  table.add({"pick_agreement_document",
             {},
             Placement::Task,
             UnfinishedFamily::Generic,
             [](const Args&, CommandContext& ctx) { return pick_agreement_document(ctx.shell); }});
}

}  // namespace plim
