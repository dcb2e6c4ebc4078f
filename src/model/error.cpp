/*
 * Builds a load failure's message from the finding's code, its line and the file path.
 */
#include <vestra/error.hpp>

#include <string>

namespace vestra {

load_error::load_error(const std::string& path, const Finding& reason)
    : error(std::string(reason.code()) + (reason.line != 0 ? " (record " + std::to_string(reason.line) + ")" : "") +
            ": " + path),
      reason_(reason) {}

}  // namespace vestra
