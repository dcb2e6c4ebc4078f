#pragma once
// Where a reader's bytes come from: an open file (read in blocks, owned by the
// caller), a part of a regular file read with pread (the file's position is
// neither used nor moved, so several threads read parts of one file), or text
// in memory.

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vestra::input {

class ByteSource {
 public:
  explicit ByteSource(std::FILE* file) : file_(file) {}
  explicit ByteSource(std::string_view text) : text_(text) {}
  // The bytes [begin, end) of the file open as fd; a failed read ends them.
  ByteSource(int fd, std::uint64_t begin, std::uint64_t end) : fd_(fd), at_(begin), end_(end) {}

  // Up to n bytes into out; 0 at the end.
  std::size_t read(char* out, std::size_t n) {
    if (file_) return std::fread(out, 1, n, file_);
    if (fd_ >= 0) return read_part(out, n);
    const std::size_t k = text_.size() - pos_ < n ? text_.size() - pos_ : n;
    if (k != 0) std::memcpy(out, text_.data() + pos_, k);
    pos_ += k;
    return k;
  }

  std::FILE* file() const { return file_; }
  // The text of a source in memory (empty for a file).
  std::string_view text() const { return text_; }
  // The whole size when it is known in advance (text, or a regular file), else 0.
  std::size_t known_size() const;

 private:
  std::size_t read_part(char* out, std::size_t n) {
    const std::uint64_t left = end_ - at_;
    const std::size_t want = left < n ? static_cast<std::size_t>(left) : n;
    for (;;) {
      if (want == 0) return 0;
      const ssize_t k = ::pread(fd_, out, want, static_cast<off_t>(at_));
      if (k < 0 && errno == EINTR) continue;
      if (k <= 0) {
        at_ = end_;
        return 0;
      }
      at_ += static_cast<std::uint64_t>(k);
      return static_cast<std::size_t>(k);
    }
  }

  std::FILE* file_ = nullptr;
  std::string_view text_;
  std::size_t pos_ = 0;
  int fd_ = -1;
  std::uint64_t at_ = 0;
  std::uint64_t end_ = 0;
};

}  // namespace vestra::input
