/*
 * Opens an input file and reads it whole into memory, provided the opened descriptor is a regular
 * file. open gives back an object that holds either a stream or a failure with its errno.
 * read_regular_file then checks the folder before it reads, so no byte is taken from a file that
 * lies outside.
 */
#include "input/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <utility>

namespace vestra::input {

const char* failure_text(InputFailure failure) {
  switch (failure) {
    case InputFailure::kNone: return "read";
    case InputFailure::kCannotOpen: return "cannot be opened";
    case InputFailure::kDirectory: return "a folder, not a file";
    case InputFailure::kNotRegular: return "not a regular file";
    case InputFailure::kTooLarge: return "too large";
    case InputFailure::kOutsideFolder: return "a link that leads out of its folder";
    case InputFailure::kReadFailed: return "could not be read whole";
  }
  // Reached only by a value that is none of the enumerators.
  return "cannot be read";
}

// The source gives up its stream, so only one of the two destructors closes it.
InputFile::InputFile(InputFile&& other) noexcept
    : stream_(std::exchange(other.stream_, nullptr)),
      failure_(other.failure_),
      error_number_(other.error_number_),
      size_(other.size_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test a self-assignment would close the stream and keep the pointer to it.
  if (this != &other) {
    if (stream_) std::fclose(stream_);
    stream_ = std::exchange(other.stream_, nullptr);
    failure_ = other.failure_;
    error_number_ = other.error_number_;
    size_ = other.size_;
  }
  return *this;
}

InputFile::~InputFile() {
  if (stream_) std::fclose(stream_);
}

InputFile InputFile::open(const std::string& path) {
  InputFile f;
  // The move is spelled out because f is captured by reference and InputFile cannot be copied.
  const auto fail = [&f](InputFailure why, int error) {
    f.failure_ = why;
    f.error_number_ = error;
    return std::move(f);
  };
  // O_NONBLOCK: the open of a FIFO returns at once instead of waiting for a
  // writer. It changes nothing for a regular file, the only kind read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return fail(errno == EISDIR ? InputFailure::kDirectory : InputFailure::kCannotOpen, errno);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    // Saved first, as close may change errno.
    const int error = errno;
    ::close(fd);
    return fail(InputFailure::kCannotOpen, error);
  }
  // A folder can be opened read-only without an error, so it is told by its mode; no call has
  // failed here, and the errno values are supplied by hand.
  if (!S_ISREG(info.st_mode)) {
    ::close(fd);
    return S_ISDIR(info.st_mode) ? fail(InputFailure::kDirectory, EISDIR) : fail(InputFailure::kNotRegular, EINVAL);
  }
  // From here the stream owns the descriptor, and fclose closes both; until then each failing path
  // closes it itself.
  f.stream_ = ::fdopen(fd, "rb");
  if (f.stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    return fail(InputFailure::kCannotOpen, error);
  }
  f.size_ = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  return f;
}

bool InputFile::lies_inside(const std::string& folder) const {
  namespace fs = std::filesystem;
  if (!stream_) return false;
  std::error_code ec;
  // Where the open descriptor leads, as the kernel knows it.
  const fs::path real = fs::read_symlink("/proc/self/fd/" + std::to_string(::fileno(stream_)), ec);
  // A place that cannot be established counts as outside.
  if (ec || !real.is_absolute()) return false;
  // The kernel's path has its links resolved, so the folder's must be too before the two are
  // compared.
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return false;
  // Component by component: /a/bc does not lie inside /a/b.
  auto r = real.begin();
  for (auto it = root.begin(); it != root.end(); ++it, ++r) {
    if (r == real.end() || *r != *it) return false;
  }
  // Something must remain after the folder: for /a/b, the path /a/b/c leaves c and passes, while
  // /a/b itself does not.
  return r != real.end();
}

bool InputFile::read_all(std::size_t max_bytes, std::string& text) {
  text.clear();
  if (!stream_) return false;
  // Refused by the size at the open, before memory is reserved for it.
  if (size_ > max_bytes) {
    failure_ = InputFailure::kTooLarge;
    error_number_ = EFBIG;
    return false;
  }
  text.reserve(static_cast<std::size_t>(size_));
  char block[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(block, 1, sizeof block, stream_);
    // text never exceeds max_bytes, so the subtraction cannot wrap. With a limit of 100000, a
    // first full block of 65536 leaves 34464, and a second block longer than that is refused.
    if (n > max_bytes - text.size()) {
      // It grew past the limit while it was read.
      text.clear();
      failure_ = InputFailure::kReadFailed;
      error_number_ = EFBIG;
      return false;
    }
    text.append(block, n);
    if (n < sizeof block) break;
  }
  // A short block means the end or an error; only ferror tells them apart, and a partial text is
  // dropped.
  if (std::ferror(stream_)) {
    text.clear();
    failure_ = InputFailure::kReadFailed;
    error_number_ = EIO;
    return false;
  }
  return true;
}

InputFailure read_regular_file(const std::string& path, std::size_t max_bytes, std::string& text, int& error_number,
                               const std::string& folder) {
  text.clear();
  InputFile f = InputFile::open(path);
  // An empty folder turns the check off. A file that did not open skips it and reports its own
  // failure below.
  if (f.is_open() && !folder.empty() && !f.lies_inside(folder)) {
    error_number = EACCES;
    return InputFailure::kOutsideFolder;
  }
  // The result can be ignored: read_all leaves its failure and errno in f, where the next lines
  // fetch them.
  if (f.is_open()) f.read_all(max_bytes, text);
  error_number = f.error_number();
  return f.failure();
}

}  // namespace vestra::input
