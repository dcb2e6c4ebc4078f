#pragma once
// The readers' conversion of a plain decimal number (scan_decimal, in
// decimal_scan.hpp), compiled once in the library.

namespace vestra::input {

// scan_decimal, for code outside the readers' loops.
const char* scan_decimal_outlined(const char* p, const char* e, double& value);

// fast_float's whole conversion of the text at p, with scan_decimal's limits
// (nullptr unless a number of at most kMaxScannedBytes bytes starts there):
// what scan_decimal leaves to it. Out of line, as it is seldom needed.
const char* scan_decimal_in_full(const char* p, const char* e, double& value);

}  // namespace vestra::input
