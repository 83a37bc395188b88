#pragma once
// pick_agreement_document: the native open dialog for the contract PDF, then
// a checked read of the chosen file. The SHA-256 taken here, over exactly the
// bytes read, is the hash the signing rail stores and later freezes.
#include "dispatcher.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace plim {

inline constexpr std::size_t AGREEMENT_PDF_MAX_BYTES = 10 * 1024 * 1024;

// The base name of a path as the record carries it, or nothing usable.
std::optional<std::string> sanitize_filename(std::string_view path);

// "10.0 MB": whole mebibytes and one truncated tenth.
std::string format_mib(std::size_t bytes);

// 64 lower-case hex digits of SHA-256.
std::string sha256_hex(std::string_view bytes);

// Standard base64 with padding, no line breaks.
std::string base64_encode(std::string_view bytes);

// The whole command: the picked file's record, or its error record.
Outcome pick_agreement_document(ShellServices& shell);

void register_document_commands(CommandTable& table);

}  // namespace plim
