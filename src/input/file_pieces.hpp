#pragma once
// A regular file read in pieces of whole lines at the same time: each thread
// reads its piece with pread into a block of its own, so the file is never
// held in memory whole. The file is cut after line feeds, then every piece's
// lines (and, when asked, its fields) are counted, so that each piece knows
// before it is read where its lines and values go among the file's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "parallel/worker_pool.hpp"

namespace vestra::input {

struct FilePiece {
  std::uint64_t begin = 0;      // its bytes [begin, end): whole lines, each ending
  std::uint64_t end = 0;        // with its line feed but the file's last
  std::int64_t first_line = 0;  // index in the file of its first line
  std::int64_t lines = 0;       // lines that begin in it
  std::uint64_t fields = 0;     // runs of bytes other than whitespace in it (when counted)
};

// Cuts the regular file open as fd, of size bytes, into up to `count` pieces
// of whole lines of about the same size, and counts each piece's lines (and
// fields when count_fields), on the pool's threads and the calling thread.
// Empty when it is not worth cutting (fewer than two pieces), when no line
// feed lies within max_search bytes of a cut, or when a read fails or ends
// early; the file is then to be read from its start as one.
std::vector<FilePiece> cut_file(int fd, std::uint64_t size, int count, std::size_t max_search, bool count_fields,
                                parallel::WorkerPool* pool);

// Calls work(k) once for each k below count, on the pool's threads and the
// calling thread at the same time (the calling thread alone when pool is null
// or busy). An exception of work is rethrown once every call has returned.
void for_each_piece(std::size_t count, parallel::WorkerPool* pool, const std::function<void(std::size_t)>& work);

// The pieces a file of size bytes is cut into when it may use `threads`
// threads (0: one per processor) with at least min_piece bytes each: 1 when
// it is read as one.
int pieces_for(std::uint64_t size, std::size_t min_piece, int threads, const parallel::WorkerPool* pool);

}  // namespace vestra::input
