#pragma once
// Where a reader's bytes come from: an open file (read in blocks, owned by the
// caller) or text in memory.

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace vestra::input {

class ByteSource {
 public:
  explicit ByteSource(std::FILE* file) : file_(file) {}
  explicit ByteSource(std::string_view text) : text_(text) {}

  // Up to n bytes into out; 0 at the end.
  std::size_t read(char* out, std::size_t n) {
    if (file_) return std::fread(out, 1, n, file_);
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
  std::FILE* file_ = nullptr;
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace vestra::input
