// Conversions of reals to integers as the processor makes them.
#pragma once

#include <cstdint>
#include <limits>

namespace platform {

// Truncation toward zero into a 32-bit integer. A value outside the 32-bit
// range, or not a number, gives the integer indefinite value (the most
// negative integer), as the processor's conversion does.
inline std::int32_t trunc32(double v) {
  if (!(v > -2147483649.0 && v < 2147483648.0)) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

}  // namespace platform
