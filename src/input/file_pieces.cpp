#include "input/file_pieces.hpp"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "input/input_constants.hpp"
#include "input/large_array.hpp"

namespace vestra::input {

namespace {

// Up to n bytes at offset into out, retried when interrupted or short; the
// bytes read (fewer only at the end of the file), or -1 when a read fails.
long long read_at(int fd, char* out, std::size_t n, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t k = ::pread(fd, out + done, n - done, static_cast<off_t>(offset + done));
    if (k < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (k == 0) break;
    done += static_cast<std::size_t>(k);
  }
  return static_cast<long long>(done);
}

// The first byte after the first line feed at or after `from`, within
// max_search bytes; size when the file has none after from; -1 when none
// lies within reach or a read fails.
long long line_start_after(int fd, std::uint64_t size, std::uint64_t from, std::size_t max_search) {
  char block[4096];
  std::uint64_t at = from;
  while (at < size) {
    if (at - from > max_search) return -1;
    const std::size_t want = size - at < sizeof block ? static_cast<std::size_t>(size - at) : sizeof block;
    const long long got = read_at(fd, block, want, at);
    if (got != static_cast<long long>(want)) return -1;
    if (const void* nl = std::memchr(block, '\n', want)) {
      return static_cast<long long>(at + static_cast<std::uint64_t>(static_cast<const char*>(nl) - block) + 1);
    }
    at += want;
  }
  return static_cast<long long>(size);
}

constexpr bool is_space_byte(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Counts of a run of bytes: line feeds, and fields (a field begins at a byte
// that is not whitespace after one that is, or after the start of the piece).
struct Counts {
  std::uint64_t feeds = 0;
  std::uint64_t fields = 0;
  bool space_before = true;  // a piece begins a line
};

#if defined(__SSE2__)
// 0xff in each byte of v that is whitespace.
inline __m128i blanks_of(__m128i v) {
  const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('\t'));
  const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(4)), t);  // \t to \r
  return _mm_or_si128(controls, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

// The sum of the bytes of counts, each at most 255.
inline std::uint64_t sum_bytes(__m128i counts) {
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums)) +
         static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
}
#endif

void count_bytes(const unsigned char* b, std::size_t n, bool count_fields, Counts& c) {
  if (n == 0) return;
  // The first byte against the byte before the block, then each byte against the one before it.
  c.feeds += b[0] == '\n' ? 1 : 0;
  c.fields += c.space_before && !is_space_byte(b[0]) ? 1 : 0;
  std::size_t i = 1;
#if defined(__SSE2__)
  while (i + 16 <= n) {
    // Each byte of a counter counts at most 255 steps before it is summed.
    __m128i feeds = _mm_setzero_si128();
    __m128i starts = _mm_setzero_si128();
    for (int steps = 0; steps < 255 && i + 16 <= n; ++steps, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
      feeds = _mm_sub_epi8(feeds, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
      if (count_fields) {
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i - 1));
        starts = _mm_sub_epi8(starts, _mm_andnot_si128(blanks_of(v), blanks_of(before)));
      }
    }
    c.feeds += sum_bytes(feeds);
    c.fields += sum_bytes(starts);
  }
#endif
  for (; i < n; ++i) {
    c.feeds += b[i] == '\n' ? 1 : 0;
    c.fields += is_space_byte(b[i - 1]) && !is_space_byte(b[i]) ? 1 : 0;
  }
  c.space_before = is_space_byte(b[n - 1]);
}

// Line feeds, and fields when asked, of the piece's bytes; false when a read fails or ends early.
bool count_piece(int fd, FilePiece& piece, bool count_fields) {
  const std::size_t block_bytes = kPieceBlockBytes;
  const ReadBuffer buffer(block_bytes);
  unsigned char* const block = reinterpret_cast<unsigned char*>(buffer.get());
  Counts counts;
  for (std::uint64_t at = piece.begin; at < piece.end;) {
    const std::size_t want = piece.end - at < block_bytes ? static_cast<std::size_t>(piece.end - at) : block_bytes;
    if (read_at(fd, buffer.get(), want, at) != static_cast<long long>(want)) return false;
    count_bytes(block, want, count_fields, counts);
    at += want;
  }
  piece.fields = counts.fields;
  // Every line of a piece ends with its line feed, except the file's last line.
  piece.lines = static_cast<std::int64_t>(counts.feeds);
  return true;
}

}  // namespace

int pieces_for(std::uint64_t size, std::size_t min_piece, int threads, const parallel::WorkerPool* pool) {
  if (pool == nullptr || threads == 1) return 1;
  const std::size_t per_piece = min_piece == 0 ? 1 : min_piece;
  if (size / 2 < per_piece) return 1;
  const int n = parallel::threads_for(static_cast<std::size_t>(size), per_piece, threads);
  return n < pool->size() + 1 ? n : pool->size() + 1;
}

void for_each_piece(std::size_t count, parallel::WorkerPool* pool, const std::function<void(std::size_t)>& work) {
  std::atomic<std::size_t> next{0};
  const auto run = [&next, count, &work] {
    for (std::size_t k; (k = next.fetch_add(1, std::memory_order_relaxed)) < count;) work(k);
  };
  const int helpers = count > 1 && pool != nullptr ? static_cast<int>(count - 1 < static_cast<std::size_t>(pool->size())
                                                                          ? count - 1
                                                                          : static_cast<std::size_t>(pool->size()))
                                                   : 0;
  const bool started = helpers > 0 && pool->start(helpers, run);
  try {
    run();
  } catch (...) {
    next.store(count);
    if (started) {
      try {
        pool->wait();
      } catch (...) {
      }
    }
    throw;
  }
  if (started) pool->wait();
}

std::vector<FilePiece> cut_file(int fd, std::uint64_t size, int count, std::size_t max_search, bool count_fields,
                                parallel::WorkerPool* pool) {
  std::vector<FilePiece> pieces;
  if (count < 2 || size < static_cast<std::uint64_t>(count)) return pieces;
  std::vector<std::uint64_t> starts{0};
  for (int k = 1; k < count; ++k) {
    const std::uint64_t cut = size / static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(k);
    if (cut <= starts.back()) continue;
    // A piece begins at a line's first byte: after the line feed at or after the byte before the cut.
    const long long start = line_start_after(fd, size, cut - 1, max_search);
    if (start < 0) return pieces;
    if (static_cast<std::uint64_t>(start) >= size) break;
    if (static_cast<std::uint64_t>(start) > starts.back()) starts.push_back(static_cast<std::uint64_t>(start));
  }
  if (starts.size() < 2) return pieces;
  pieces.resize(starts.size());
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    pieces[k].begin = starts[k];
    pieces[k].end = k + 1 < starts.size() ? starts[k + 1] : size;
  }
  std::vector<char> read(pieces.size(), 1);
  for_each_piece(pieces.size(), pool, [&](std::size_t k) { read[k] = count_piece(fd, pieces[k], count_fields); });
  for (const char ok : read) {
    if (!ok) return {};
  }
  // The bytes after the last line feed are the file's last line.
  pieces.back().lines += 1;
  std::int64_t line = 0;
  for (FilePiece& piece : pieces) {
    piece.first_line = line;
    line += piece.lines;
  }
  return pieces;
}

}  // namespace vestra::input
