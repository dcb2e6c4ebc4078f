// The records are plain data; their checks live with the event checks.
#include "model/records.hpp"
