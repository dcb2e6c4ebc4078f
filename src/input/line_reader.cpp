/*
 * Cuts the bytes of a source into lines inside one fixed buffer. next looks for a line feed from
 * scan_ on and calls refill when the buffered bytes hold none; a line past the limit ends the
 * reading. Lines are handed out as views into the buffer, and a later refill moves or overwrites
 * the bytes under them.
 */
#include "input/line_reader.hpp"

#include <sys/stat.h>

#include <cstring>

#include "input/number_parse.hpp"

namespace vestra::input {

namespace {

bool all_space(const char* p, const char* e) {
  for (; p != e; ++p) {
    if (!is_c_space(*p)) return false;
  }
  return true;
}

}  // namespace

std::size_t ByteSource::known_size() const {
  if (!file_) return fd_ >= 0 ? static_cast<std::size_t>(end_ - at_) : text_.size();
  struct stat info;
  // 0 also stands for a size that is not known, as for a pipe or a failed fstat.
  if (fstat(fileno(file_), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

// next refills with at most max_line_ unread bytes, so once they are moved to the front a whole
// block fits: limit 10 and block 4 give 15 bytes, at least 5 of them free. No read is asked for
// zero bytes, whose result would pass for the end of the file; hence a block of at least 1.
LineReader::LineReader(ByteSource source, std::size_t block_bytes, std::size_t max_line_bytes)
    : source_(source),
      block_(block_bytes == 0 ? 1 : block_bytes),
      max_line_(max_line_bytes),
      capacity_(max_line_ + 1 + block_),
      buffer_(capacity_) {}

bool LineReader::refill() {
  if (pos_ != 0) {
    std::memmove(buffer_.get(), buffer_.get() + pos_, len_ - pos_);
    len_ -= pos_;
    scan_ -= pos_;
    pos_ = 0;
  }
  const std::size_t room = capacity_ - len_;
  const std::size_t n = source_.read(buffer_.get() + len_, room < block_ ? room : block_);
  if (n == 0) {
    eof_ = true;
    return false;
  }
  len_ += n;
  return true;
}

bool LineReader::has_data() {
  while (len_ == pos_ && !eof_) refill();
  return len_ != pos_;
}

bool LineReader::next(Line& line) {
  if (done_) return false;
  for (;;) {
    const char* base = buffer_.get();
    const void* nl = scan_ < len_ ? std::memchr(base + scan_, '\n', len_ - scan_) : nullptr;
    if (nl) {
      const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(nl) - base);
      // One block can bring both the excess and the line feed: with limit 10, 10 unread bytes and
      // a block of 4 ending in a line feed make a line of 13.
      if (end - pos_ > max_line_) {
        line = Line{std::string_view(), true, all_space(base + pos_, base + end)};
        pos_ = scan_ = end + 1;
        done_ = true;
        return true;
      }
      line = Line{std::string_view(base + pos_, end - pos_), false, false};
      pos_ = scan_ = end + 1;
      return true;
    }
    // The next search starts at the bytes still to come, so a long line is not searched again
    // after each refill.
    scan_ = len_;
    if (len_ - pos_ > max_line_) {
      skip_long_line(line);
      return true;
    }
    if (eof_) {
      line = Line{std::string_view(base + pos_, len_ - pos_), false, false};
      pos_ = scan_ = len_;
      done_ = true;
      return true;
    }
    refill();
  }
}

// A line too long ends the reading. Its verdict is known at its first byte
// that is not whitespace, so only a blank start is streamed past, block by
// block, until that byte, the line feed or the end of the file.
void LineReader::skip_long_line(Line& line) {
  // Judged before the loop below reads over the same buffer.
  bool blank = all_space(buffer_.get() + pos_, buffer_.get() + len_);
  done_ = true;
  pos_ = scan_ = len_ = 0;
  while (blank) {
    const std::size_t n = source_.read(buffer_.get(), block_);
    if (n == 0) {
      eof_ = true;
      break;
    }
    const char* base = buffer_.get();
    const void* nl = std::memchr(base, '\n', n);
    blank = all_space(base, nl ? static_cast<const char*>(nl) : base + n);
    if (nl) break;
  }
  line = Line{std::string_view(), true, blank};
}

}  // namespace vestra::input
