#pragma once

#include <string>

namespace rules {

// A whole number in decimal, with a leading "-" when negative. Made without
// dividing: in 32-bit code a 64-bit division is a call into the compiler's
// library, which std::to_string(long long) would link in for this one use.
std::string DecimalText(long long value);

}  // namespace rules
