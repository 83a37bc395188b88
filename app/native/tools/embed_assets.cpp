// Build step: compresses every file of the built front end (source maps
// aside) with brotli into one blob and writes the asset table that the executable serves from memory.
//   plim_embed_assets <dist folder> <out.cpp> <out.bin>
// A folder that is missing or empty gives an empty table and a warning, so
// the native side still builds before the front end has been built once.
#include <brotli/encode.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  if (!in && !in.eof()) throw std::runtime_error("cannot read " + p.string());
  return s.str();
}

bool write_if_changed(const fs::path& p, const std::string& content) {
  std::error_code ec;
  if (fs::exists(p, ec)) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    if (s.str() == content) return false;
  }
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, p);
  return true;
}

std::string compress(const std::string& raw) {
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  if (size == 0) size = raw.size() + 1024;
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                             raw.size(), reinterpret_cast<const std::uint8_t*>(raw.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    throw std::runtime_error("brotli compression failed");
  out.resize(size);
  return out;
}

std::string c_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::uint64_t fnv1a(const std::string& data) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Source {
  std::string request_path;  // "/index.html", "/assets/index-abc.js"
  fs::path file;
  std::uintmax_t size;
  long long mtime_ns;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: plim_embed_assets <dist folder> <out.cpp> <out.bin>\n";
    return 2;
  }
  const fs::path dist = argv[1], out_cpp = argv[2], out_bin = argv[3];
  try {
    std::vector<Source> sources;
    std::error_code ec;
    if (fs::is_directory(dist, ec)) {
      for (auto it = fs::recursive_directory_iterator(dist); it != fs::recursive_directory_iterator();
           ++it) {
        if (!it->is_regular_file()) continue;
        // Source maps serve development only; the shipped executable carries none.
        if (it->path().extension() == ".map") continue;
        std::string rel = fs::relative(it->path(), dist).generic_string();
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0) throw std::runtime_error("cannot stat " + rel);
        sources.push_back({"/" + rel, it->path(), static_cast<std::uintmax_t>(st.st_size),
                           st.st_mtim.tv_sec * 1000000000ll + st.st_mtim.tv_nsec});
      }
    }
    std::sort(sources.begin(), sources.end(),
              [](const Source& a, const Source& b) { return a.request_path < b.request_path; });
    if (sources.empty())
      std::cerr << "warning: no front end at " << dist.string()
                << " (run `make frontend`); the executable will serve nothing but 404s\n";

    // Compressing at the highest quality takes seconds; skip it when the
    // folder is unchanged since the last run.
    std::ostringstream manifest;
    manifest << dist.string() << '\n';
    for (const auto& s : sources) manifest << s.request_path << ' ' << s.size << ' ' << s.mtime_ns << '\n';
    fs::path manifest_file = out_bin;
    manifest_file += ".manifest";
    if (fs::exists(out_cpp, ec) && fs::exists(out_bin, ec) && fs::exists(manifest_file, ec) &&
        read_all(manifest_file) == manifest.str())
      return 0;

    std::string blob;
    std::ostringstream table;
    for (const auto& s : sources) {
      std::string raw = read_all(s.file);
      std::string packed = compress(raw);
      table << "    {" << c_string(s.request_path) << ", " << blob.size() << "u, " << packed.size()
            << "u, " << raw.size() << "u},\n";
      blob += packed;
    }

    std::ostringstream cpp;
    cpp << "// Generated by plim_embed_assets from " << dist.generic_string() << "; do not edit.\n"
        << "// " << sources.size() << " files, " << blob.size() << " compressed bytes, digest "
        << std::hex << fnv1a(blob) << std::dec << ".\n"
        << "#include \"shell/assets.hpp\"\n\n"
        << "__asm__(\".section .rodata.plim_assets,\\\"a\\\",@progbits\\n\"\n"
        << "        \".balign 16\\n\"\n"
        << "        \".globl plim_assets_blob\\n\"\n"
        << "        \".hidden plim_assets_blob\\n\"\n"
        << "        \"plim_assets_blob:\\n\"\n"
        << "        \".incbin \\\"" << fs::absolute(out_bin).string() << "\\\"\\n\"\n"
        << "        \".byte 0\\n\"\n"
        << "        \".previous\\n\");\n"
        << "extern \"C\" const unsigned char plim_assets_blob[];\n\n"
        << "namespace plim::shell {\n"
        << "namespace {\n"
        << "const AssetEntry ENTRIES[] = {\n"
        << table.str() << "    {nullptr, 0u, 0u, 0u},\n"
        << "};\n"
        << "}  // namespace\n\n"
        << "AssetTable embedded_assets() { return {ENTRIES, " << sources.size()
        << "u, plim_assets_blob}; }\n"
        << "}  // namespace plim::shell\n";

    write_if_changed(out_bin, blob);
    write_if_changed(out_cpp, cpp.str());
    write_if_changed(manifest_file, manifest.str());
  } catch (const std::exception& e) {
    std::cerr << "plim_embed_assets: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
