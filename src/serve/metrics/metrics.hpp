#pragma once
// The service's metrics in the Prometheus text format.

#include <string>

#include "serve/store/store.hpp"

namespace vestra::serve {

std::string metrics_text(Store& store);

}  // namespace vestra::serve
