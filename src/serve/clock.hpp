#pragma once
// The service's clock: milliseconds since the Unix epoch, and their ISO 8601 form.

#include <optional>
#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

Millis now_ms();

// "2027-01-02T14:00:54.123Z".
std::string iso8601(Millis t);

// A UTC time "YYYY-MM-DDTHH:MM[:SS[.fff]]Z" (the Z may be left out); nullopt
// when the text is not one.
std::optional<Millis> parse_iso8601(const std::string& text);

}  // namespace vestra::serve
