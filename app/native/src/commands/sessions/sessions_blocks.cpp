/*
 * Turns 64 bytes of string content into bit masks and decides from the masks alone how far that
 * content is valid. A reader fills the masks in scalar, SSE2 or AVX2 form; all must give the same
 * bits, since judge_block does not know which one ran. block_reader settles once on the widest the
 * processor can run. judge_block keeps nothing between blocks: it stops short of an escape or
 * character that runs past the end, so the caller must begin the next block at the offset it
 * returns.
 */
#include "sessions_blocks.hpp"

#include <algorithm>
#include <iterator>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace plim {

namespace {

bool read_block_scalar(const char* p, BlockMasks& m) {
  m = BlockMasks{};
  for (unsigned i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = 1ull << i;
    if (c == '"') m.quote |= bit;
    if (c == '\\') m.backslash |= bit;
    if (c < 0x20) m.control |= bit;
    if (c >= 0x80) m.high |= bit;
  }
  if ((m.quote | m.backslash | m.control | m.high) == 0) return false;
  // The second pass runs only for a block with something to judge, so plain text costs one pass.
  for (unsigned i = 0; i < 64; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const std::uint64_t bit = 1ull << i;
    if (m.high) {
      if (c >= 0xC0) m.from_c0 |= bit;
      if (c >= 0xE0) m.from_e0 |= bit;
      if (c >= 0xF0) m.from_f0 |= bit;
      if (c == 0xC0 || c == 0xC1 || c == 0xE0 || c == 0xED || c >= 0xF0) m.odd_lead |= bit;
    }
    if (m.backslash) {
      if (c == 'u') m.u |= bit;
      switch (c) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': m.simple_escape |= bit; break;
        default: break;
      }
    }
  }
  return true;
}

#if defined(__SSE2__)
// Bytes compared as signed, so 0x80 to 0xFF come below 0.
struct Sse2 {
  __m128i v[4];
  explicit Sse2(const char* p) {
    // The block may start at any address, hence the unaligned loads.
    for (unsigned i = 0; i < 4; ++i) v[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  }
  template <typename Test>
  std::uint64_t mask(Test test) const {
    std::uint64_t m = 0;
    // Vector i supplies bits 16 * i to 16 * i + 15: byte 20 of the block is byte 4 of v[1] and
    // becomes bit 20.
    for (unsigned i = 0; i < 4; ++i)
      m |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(test(v[i])))) << (16 * i);
    return m;
  }
};
__m128i is_sse2(__m128i x, int c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))); }
__m128i above_sse2(__m128i x, int c) { return _mm_cmpgt_epi8(x, _mm_set1_epi8(static_cast<char>(c))); }

bool read_block_sse2(const char* p, BlockMasks& m) {
  const Sse2 b(p);
  m.quote = b.mask([](__m128i x) { return is_sse2(x, '"'); });
  m.backslash = b.mask([](__m128i x) { return is_sse2(x, '\\'); });
  // The movemask takes the top bit of each byte, which is set exactly from 0x80 up, so no
  // comparison is needed.
  m.high = b.mask([](__m128i x) { return x; });
  // Bytes from 0x80 are negative here and compare below 0x20 too; ~m.high takes them out, so high
  // has to be filled first.
  m.control = b.mask([](__m128i x) { return _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)); }) & ~m.high;
  if ((m.quote | m.backslash | m.control | m.high) == 0) return false;
  m.from_c0 = m.from_e0 = m.from_f0 = m.u = m.simple_escape = m.odd_lead = 0;
  if (m.high) {
    // -65 is 0xBF read as signed, so the test holds from 0xC0 up, but also for ASCII, which is
    // positive; m.high drops that. Likewise -33 is 0xDF and -17 is 0xEF.
    m.from_c0 = b.mask([](__m128i x) { return above_sse2(x, -65); }) & m.high;
    m.from_e0 = b.mask([](__m128i x) { return above_sse2(x, -33); }) & m.high;
    m.from_f0 = b.mask([](__m128i x) { return above_sse2(x, -17); }) & m.high;
    m.odd_lead = b.mask([](__m128i x) {
      return _mm_or_si128(_mm_or_si128(is_sse2(x, 0xC0), is_sse2(x, 0xC1)),
                          _mm_or_si128(is_sse2(x, 0xE0), is_sse2(x, 0xED)));
    }) | m.from_f0;
  }
  if (m.backslash) {
    m.u = b.mask([](__m128i x) { return is_sse2(x, 'u'); });
    m.simple_escape = b.mask([](__m128i x) {
      __m128i ok = _mm_or_si128(is_sse2(x, '"'), is_sse2(x, '\\'));
      ok = _mm_or_si128(ok, _mm_or_si128(is_sse2(x, '/'), is_sse2(x, 'b')));
      ok = _mm_or_si128(ok, _mm_or_si128(is_sse2(x, 'f'), is_sse2(x, 'n')));
      return _mm_or_si128(ok, _mm_or_si128(is_sse2(x, 'r'), is_sse2(x, 't')));
    });
  }
  return true;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// Code between the push and the pop below may use AVX2 instructions, so it must run only after the
// processor check in block_readers. The pop keeps the functions after it runnable on other
// processors.
#define PLIM_HAVE_AVX2_BLOCKS 1
#pragma GCC push_options
#pragma GCC target("avx2")
inline __attribute__((always_inline)) __m256i is_avx2(__m256i x, int c) { return _mm256_cmpeq_epi8(x, _mm256_set1_epi8(static_cast<char>(c))); }
inline __attribute__((always_inline)) __m256i above_avx2(__m256i x, int c) { return _mm256_cmpgt_epi8(x, _mm256_set1_epi8(static_cast<char>(c))); }

inline __attribute__((always_inline)) __m256i simple_escape_avx2(__m256i x) {
  __m256i ok = _mm256_or_si256(is_avx2(x, '"'), is_avx2(x, '\\'));
  ok = _mm256_or_si256(ok, _mm256_or_si256(is_avx2(x, '/'), is_avx2(x, 'b')));
  ok = _mm256_or_si256(ok, _mm256_or_si256(is_avx2(x, 'f'), is_avx2(x, 'n')));
  return _mm256_or_si256(ok, _mm256_or_si256(is_avx2(x, 'r'), is_avx2(x, 't')));
}
inline __attribute__((always_inline)) __m256i odd_lead_avx2(__m256i x) {
  return _mm256_or_si256(_mm256_or_si256(is_avx2(x, 0xC0), is_avx2(x, 0xC1)),
                         _mm256_or_si256(is_avx2(x, 0xE0), is_avx2(x, 0xED)));
}
inline __attribute__((always_inline)) std::uint64_t mask_avx2(__m256i lo, __m256i hi) {
  // Each half yields 32 bits in an int. Without the step through uint32_t, a set bit 31 in lo
  // would be sign-extended and fill the whole upper half of the mask.
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

bool read_block_avx2(const char* p, BlockMasks& m) {
  const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const __m256i space = _mm256_set1_epi8(0x20);
  m.quote = mask_avx2(is_avx2(lo, '"'), is_avx2(hi, '"'));
  m.backslash = mask_avx2(is_avx2(lo, '\\'), is_avx2(hi, '\\'));
  m.high = mask_avx2(lo, hi);
  m.control = mask_avx2(_mm256_cmpgt_epi8(space, lo), _mm256_cmpgt_epi8(space, hi)) & ~m.high;
  if ((m.quote | m.backslash | m.control | m.high) == 0) return false;
  m.from_c0 = m.from_e0 = m.from_f0 = m.u = m.simple_escape = m.odd_lead = 0;
  if (m.high) {
    m.from_c0 = mask_avx2(above_avx2(lo, -65), above_avx2(hi, -65)) & m.high;
    m.from_e0 = mask_avx2(above_avx2(lo, -33), above_avx2(hi, -33)) & m.high;
    m.from_f0 = mask_avx2(above_avx2(lo, -17), above_avx2(hi, -17)) & m.high;
    m.odd_lead = mask_avx2(odd_lead_avx2(lo), odd_lead_avx2(hi)) | m.from_f0;
  }
  if (m.backslash) {
    m.u = mask_avx2(is_avx2(lo, 'u'), is_avx2(hi, 'u'));
    m.simple_escape = mask_avx2(simple_escape_avx2(lo), simple_escape_avx2(hi));
  }
  return true;
}
#pragma GCC pop_options
#endif

}  // namespace

const BlockReader* block_readers(int* count) {
  // Ordered from narrowest to widest. The AVX2 reader has to stay last, because a processor
  // without AVX2 is handled by taking one off the count.
  static const BlockReader readers[] = {
      read_block_scalar,
#if defined(__SSE2__)
      read_block_sse2,
#endif
#if defined(PLIM_HAVE_AVX2_BLOCKS)
      read_block_avx2,
#endif
  };
  // The last one the processor can run is the one used.
  int usable = static_cast<int>(std::size(readers));
#if defined(PLIM_HAVE_AVX2_BLOCKS)
  if (!__builtin_cpu_supports("avx2")) --usable;
#endif
  *count = usable;
  return readers;
}

BlockReader block_reader() {
  // The function-local static runs the processor check once, on the first call. The scalar reader
  // is always listed, so count - 1 is a valid index.
  static const BlockReader chosen = [] {
    int count = 0;
    const BlockReader* readers = block_readers(&count);
    return readers[count - 1];
  }();
  return chosen;
}

BlockStep judge_block(const BlockMasks& m) {
  // The bytes a backslash escapes: runs of backslashes pair off from their
  // start, so a run of odd length escapes the byte after it.
  std::uint64_t escaped = 0;
  // True when an odd run of backslashes reaches byte 63, so that the byte it escapes lies in the
  // next block.
  bool escape_runs_on = false;
  if (m.backslash) {
    constexpr std::uint64_t EVEN = 0x5555555555555555ull;
    const std::uint64_t follows = m.backslash << 1;
    // Runs starting at an odd position. Adding them to the backslashes carries each such run to
    // the bit just past its end, while runs from even positions stay as they are.
    const std::uint64_t odd_starts = m.backslash & ~EVEN & ~follows;
    std::uint64_t even_runs;
    escape_runs_on = __builtin_add_overflow(odd_starts, m.backslash, &even_runs);
    // With backslashes at bits 2 and 3, even_runs is 0b1100 and follows 0b11000; the XOR leaves
    // bit 3 and clears bit 4, so the second backslash is escaped and the byte after the pair is
    // not.
    escaped = (EVEN ^ (even_runs << 1)) & follows;
  }
  // The last byte begins an escape the next block ends: leave it to that block.
  unsigned stop = escape_runs_on ? 63 : 64;
  // Shifting by 64 is undefined, so a full block uses 0, and 0 - 1 gives all ones.
  const std::uint64_t closing = m.quote & ~escaped & ((stop == 64 ? 0 : 1ull << stop) - 1);
  const bool closes = closing != 0;
  if (closes) stop = static_cast<unsigned>(__builtin_ctzll(closing));

  // The masks nest: from_c0 includes from_e0, which includes from_f0. The last lead therefore runs
  // over if it is at 63, at 62 with three bytes or more, or at 61 with four; 0xE2 at byte 62 sets
  // stop to 62.
  const std::uint64_t leads = m.from_c0;
  const std::uint64_t cont = m.high & ~m.from_c0;
  // A character running past the block is left whole to the next one.
  if (!closes && ((leads >> 63) | (m.from_e0 >> 62) | (m.from_f0 >> 61)))
    stop = std::min(stop, 63u - static_cast<unsigned>(__builtin_clzll(leads)));
  const std::uint64_t region = stop == 64 ? ~0ull : (1ull << stop) - 1;
  // One byte more: where the region stops, a character or an escape begun
  // inside it must not be expecting more.
  const std::uint64_t judged = stop == 64 ? region : region | 1ull << stop;

  // Bytes past the region belong to the rest of the line or to the next block, so a control
  // character there is no error here.
  if (m.control & region) return {BlockEnd::Invalid, 0};
  if (escaped & judged & m.u) return {BlockEnd::Slow, 0};
  if (escaped & judged & ~m.simple_escape) return {BlockEnd::Invalid, 0};
  if (m.high & judged) {
    // The places where continuation bytes must stand: 0xE2 at byte 5 sets bits 6 and 7. The XOR
    // with cont catches both a missing continuation byte and a stray one.
    const std::uint64_t expected = (leads << 1) | (m.from_e0 << 2) | (m.from_f0 << 3);
    if ((cont ^ expected) & judged) return {BlockEnd::Invalid, 0};
    // Only the count of continuation bytes has been checked so far; these leads also need their
    // values checked. One sitting at stop is left to the next block.
    if (m.odd_lead & region) return {BlockEnd::Slow, 0};
  }
  return {closes ? BlockEnd::Closes : BlockEnd::Passed, stop};
}

}  // namespace plim
