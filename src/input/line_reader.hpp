#pragma once
// Reads a text file line by line in large blocks.
//
// The lines are the pieces between line feeds, and the piece after the last
// line feed is always one more line: a file that ends with a line feed yields a
// final empty line, as a loop of "getline while not at the end" sees it. A line
// longer than the limit is not kept: the reader tells whether it held anything
// but whitespace, reading no further than needed to know, and returns no line
// after it.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>

#include "input/byte_source.hpp"
#include "input/large_array.hpp"

namespace vestra::input {

class LineReader {
 public:
  struct Line {
    std::string_view text;  // the line without its line feed; valid until the next read
    bool too_long = false;  // longer than the limit; text is then empty
    bool blank = false;     // for a line too long: every byte of it is whitespace
  };

  // file stays owned by the caller.
  LineReader(std::FILE* file, std::size_t block_bytes, std::size_t max_line_bytes)
      : LineReader(ByteSource(file), block_bytes, max_line_bytes) {}
  LineReader(ByteSource source, std::size_t block_bytes, std::size_t max_line_bytes);

  // True when the file holds at least one byte (a look-ahead before the first line).
  bool has_data();

  // The next line; false when the previous line was the last.
  bool next(Line& line);

 private:
  bool refill();
  void skip_long_line(Line& line);

  ByteSource source_;
  std::size_t block_;
  std::size_t max_line_;
  std::size_t capacity_;
  ReadBuffer buffer_;     // left uninitialised: only bytes read are looked at
  std::size_t pos_ = 0;   // start of the unread text
  std::size_t scan_ = 0;  // bytes before this hold no line feed after pos_
  std::size_t len_ = 0;   // end of the buffered text
  bool eof_ = false;      // the file has no more bytes
  bool done_ = false;     // the last line was returned
};

}  // namespace vestra::input
