#pragma once
// Opening an input file. A solution or a catalogue comes from strangers, so
// only a regular file is read: the file is opened without waiting (a FIFO
// with no writer would block the open, a device would never end), and the
// descriptor that was opened, not the path looked at again, must be a regular
// file. Whatever else the path names is an input that cannot be read.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vestra::input {

// Why a file is not read.
enum class InputFailure {
  kNone,
  kCannotOpen,     // the open failed (missing, no permission, ...): error_number() says why
  kDirectory,      // a folder
  kNotRegular,     // a FIFO, a device, a socket
  kTooLarge,       // more bytes than the reader takes into memory
  kOutsideFolder,  // a link that leads out of the folder it was found in
  kReadFailed,     // a read failed, or the file grew past its limit while it was read
};

// A short English phrase for a failure ("not a regular file").
const char* failure_text(InputFailure failure);

// A regular file open for reading; closed with the object.
class InputFile {
 public:
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens path for reading if it names a regular file (links followed).
  static InputFile open(const std::string& path);

  bool is_open() const { return stream_ != nullptr; }
  InputFailure failure() const { return failure_; }
  // The errno that goes with the failure (ENOENT, EISDIR, EFBIG, ...).
  int error_number() const { return error_number_; }
  // Bytes at the open.
  std::uint64_t size() const { return size_; }
  // The stream to read from; owned by the object.
  std::FILE* stream() const { return stream_; }

  // True when the file opened lies inside folder once every link of both is
  // followed (the file itself is asked where it is, not its path again).
  bool lies_inside(const std::string& folder) const;

  // The whole file, read from where the stream stands, into text: false (and
  // text empty, failure() set) when it holds more than max_bytes or a read fails.
  bool read_all(std::size_t max_bytes, std::string& text);

 private:
  std::FILE* stream_ = nullptr;
  InputFailure failure_ = InputFailure::kNone;
  int error_number_ = 0;
  std::uint64_t size_ = 0;
};

// The whole regular file at path, at most max_bytes of it; when folder is not
// empty the file must also lie inside it. On failure returns kCannotOpen and
// the others above, text empty, error_number set.
InputFailure read_regular_file(const std::string& path, std::size_t max_bytes, std::string& text, int& error_number,
                               const std::string& folder = {});

}  // namespace vestra::input
