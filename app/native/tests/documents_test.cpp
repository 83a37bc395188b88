#include "commands/documents.hpp"
#include "command_registry.hpp"
#include "fake_shell.hpp"
#include "temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>

namespace plim {
namespace {

namespace fs = std::filesystem;
using test::FakeShell;
using test::TempDir;
using test::write_file;

const std::string MB10 = "10.0 MB";

struct PickCase {
  std::string name;
  std::optional<DialogPick> pick;  // nothing: dismissed
  std::string code;                // empty: accepted
  std::string message;             // checked when not empty
};

TEST(PickAgreementDocument, EveryCheckInOrder) {
  TempDir dir{"plim-pick-"};
  const std::string root = fs::canonical(dir.path()).string();
  const std::string cap(AGREEMENT_PDF_MAX_BYTES - 5, 'x');
  write_file(dir / "empty.pdf", "");
  write_file(dir / "four.pdf", "%PDF");
  write_file(dir / "five.pdf", "%PDF-");
  write_file(dir / "cap.pdf", "%PDF-" + cap);
  write_file(dir / "over.pdf", "%PDF-" + cap + "y");
  write_file(dir / "letter.pdf", std::string("PK\x03\x04", 4) + "word/document.xml");
  write_file(dir / "target.pdf", "%PDF-1.7 linked");
  fs::create_symlink(dir / "target.pdf", dir / "link.pdf");
  fs::create_directory(dir / "folder.pdf");
  ASSERT_EQ(::mkfifo((dir / "pipe.pdf").c_str(), 0600), 0);

  const auto at = [&](const std::string& rel) { return std::optional<DialogPick>(DialogPick{true, (dir / rel).string()}); };
  const std::vector<PickCase> cases = {
      {"dismissed", std::nullopt, "PICKER_DISMISSED", "No file was chosen."},
      {"non-local", DialogPick{false, ""}, "PATH_NOT_FOUND", "That selection is not a path on this machine (the dialog answered a location that is not a local file)."},
      {"missing", at("nope.pdf"), "PATH_NOT_FOUND", "Nothing exists at " + (dir / "nope.pdf").string() + " (No such file or directory)."},
      {"folder", at("folder.pdf"), "PATH_NOT_A_FILE", root + "/folder.pdf is not a file. Choose the exported PDF."},
      {"fifo", at("pipe.pdf"), "PATH_NOT_A_FILE", root + "/pipe.pdf is not a file. Choose the exported PDF."},
      {"empty", at("empty.pdf"), "FILE_EMPTY", root + "/empty.pdf is empty. That is a file that failed to copy, not a contract."},
      {"four bytes", at("four.pdf"), "NOT_A_PDF", root + "/four.pdf does not begin with %PDF-, so it is not a PDF whatever it is named. Export the agreement as a PDF and choose that file."},
      {"five bytes", at("five.pdf"), "", ""},
      {"at the cap", at("cap.pdf"), "", ""},
      {"one past the cap", at("over.pdf"), "FILE_TOO_LARGE", "That PDF is 10.0 MB and the limit is 10.0 MB. Export it again with the images compressed, or split it."},
      {"a word-processor file named .pdf", at("letter.pdf"), "NOT_A_PDF", ""},
      {"a symlink", at("link.pdf"), "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeShell shell;
    shell.next_pick = c.pick;
    Outcome out = pick_agreement_document(shell);
    if (c.code.empty()) {
      ASSERT_TRUE(out.ok) << out.value.dump();
      continue;
    }
    ASSERT_FALSE(out.ok);
    EXPECT_EQ(out.value["code"], c.code);
    if (!c.message.empty()) {
      EXPECT_EQ(out.value["message"], c.message);
    }
  }
}

TEST(PickAgreementDocument, AnswersTheFileHashedAndEncodedUnderItsCanonicalName) {
  TempDir dir{"plim-pick-"};
  write_file(dir / "Signed contract.pdf", "%PDF-1.4\n");
  fs::create_symlink(dir / "Signed contract.pdf", dir / "alias");
  FakeShell shell;
  shell.next_pick = DialogPick{true, (dir / "alias").string()};
  Outcome out = pick_agreement_document(shell);
  ASSERT_TRUE(out.ok) << out.value.dump();
  EXPECT_EQ(out.value, (Json{{"filename", "Signed contract.pdf"},
                             {"mime", "application/pdf"},
                             {"byteSize", 9},
                             {"sha256", sha256_hex("%PDF-1.4\n")},
                             {"bytes", "JVBERi0xLjQK"}}));
}

TEST(PickAgreementDocument, ThroughTheDispatcher) {
  FakeShell shell;
  auto table = build_command_table();
  auto [ok, err] = test::invoke_and_wait(table, shell, "pick_agreement_document", Json::object());
  EXPECT_FALSE(ok);
  EXPECT_EQ(err.dump(), R"({"code":"PICKER_DISMISSED","message":"No file was chosen."})");
}

TEST(SanitizeFilename, CleansTheLastComponent) {
  const std::string long_name = std::string(296, 'a') + ".pdf";
  struct Case {
    std::string path;
    std::optional<std::string> name;
  };
  const std::vector<Case> cases = {
      {"/tmp/\t \x01\x7f ", std::nullopt},
      {"/tmp/", std::nullopt},
      {"/tmp/" + long_name, long_name.substr(long_name.size() - 255)},
      {"/tmp/a\tb.pdf", "ab.pdf"},
      {"/tmp/\xc2\xa0 x.pdf \xe3\x80\x80", "x.pdf"},
      {"/tmp/bad\xff.pdf", "bad\xef\xbf\xbd.pdf"},
      {"/tmp/\xc2\x85q\xc2\x9f.pdf", "q.pdf"},
      {"/tmp/back\\slash.pdf", "backslash.pdf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(sanitize_filename(c.path), c.name);
  }
  // Characters, not bytes: 300 two-byte letters keep 255 letters.
  std::string hebrew;
  for (int i = 0; i < 300; ++i) hebrew += "\xd7\x90";
  EXPECT_EQ(sanitize_filename("/x/" + hebrew)->size(), 255u * 2);
}

TEST(DocumentEncodings, MatchTheStandards) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode(std::string("\xfb\xff", 2)), "+/8=");
  EXPECT_EQ(format_mib(AGREEMENT_PDF_MAX_BYTES), MB10);
  EXPECT_EQ(format_mib(AGREEMENT_PDF_MAX_BYTES + 1), MB10);
  EXPECT_EQ(format_mib(1024 * 1024 + 1024 * 1024 / 2), "1.5 MB");
}

}  // namespace
}  // namespace plim
