#pragma once
// Long strings of a session log are checked 64 bytes at a time: each block
// is read into bit masks of the bytes that matter (one SIMD pass, with the
// widest vectors the processor has), and the masks are judged together.
#include <cstdint>

namespace plim {

// Bit i of each mask describes byte i of the block.
struct BlockMasks {
  std::uint64_t quote = 0, backslash = 0, control = 0;
  std::uint64_t high = 0;                             // 0x80 and up
  std::uint64_t from_c0 = 0, from_e0 = 0, from_f0 = 0;  // 0xC0, 0xE0, 0xF0 and up
  std::uint64_t simple_escape = 0;                    // " \ / b f n r t
  std::uint64_t u = 0;
  // Lead bytes left to the slower path: 0xC0, 0xC1 and 0xF5 up begin no
  // character; E0, ED, F0 and F4 limit their second byte; F1 to F3 come
  // along with F0 and the rest (four-byte characters are rare in logs).
  std::uint64_t odd_lead = 0;
};

// The masks of the 64 bytes at `p`; false, with only the first four masks
// filled, for a block of plain string bytes (no quote, backslash, control
// character or byte from 0x80). The masks of bytes from 0x80 are filled only
// when the block has such a byte, those of escapes only when it has a
// backslash.
using BlockReader = bool (*)(const char* p, BlockMasks& masks);
BlockReader block_reader();
// Every reader this build holds, the chosen one among them, for tests that
// check each against the others.
const BlockReader* block_readers(int* count);

enum class BlockEnd : std::uint8_t {
  Passed,   // `at` bytes are valid string content (61 to 64: what runs on is left to the next block)
  Closes,   // the string's closing quote is at `at`, everything before it valid
  Invalid,  // the line is not valid
  Slow,     // a "\u" escape or a lead byte of its own rules: read one character at a time instead
};
struct BlockStep {
  BlockEnd end;
  unsigned at;
};

// What a block of a string's content, begun outside any escape or
// character, comes to.
BlockStep judge_block(const BlockMasks& masks);

}  // namespace plim
