// Truncation of reals into 32-bit integers as the processor converts them,
// and 32-bit sums of counts that wrap as 32-bit integers do.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "platform/arrays.hpp"
#include "platform/numeric.hpp"

namespace {

constexpr std::int32_t indefinite = std::numeric_limits<std::int32_t>::min();

TEST(Trunc32, TowardZeroInsideTheRangeIndefiniteOutside) {
  const struct {
    double v;
    std::int32_t want;
  } cases[] = {
      {0.0, 0},
      {-0.0, 0},
      {0.999999, 0},
      {-0.999999, 0},
      {2.9, 2},
      {-2.9, -2},
      {6000.0, 6000},
      {0.36f / 6e-5, 6000},  // a cycle of steps, 6000.0004 in the single-precision numerator
      {2147483647.0, 2147483647},
      {2147483647.999, 2147483647},
      {-2147483648.0, -2147483647 - 1},
      {-2147483648.999, -2147483647 - 1},
      // Outside the 32-bit range and not-a-number: the integer indefinite value.
      {2147483648.0, indefinite},
      {-2147483649.0, indefinite},
      {1e300, indefinite},
      {-1e300, indefinite},
      {std::numeric_limits<double>::infinity(), indefinite},
      {-std::numeric_limits<double>::infinity(), indefinite},
      {std::nan(""), indefinite},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("value " + std::to_string(c.v));
    EXPECT_EQ(platform::trunc32(c.v), c.want);
  }
}

TEST(Sum32, WrapsAsA32BitInteger) {
  EXPECT_EQ(platform::sum32(-5, 3), -2);
  EXPECT_EQ(platform::sum32(2147483647, 1), indefinite);
  EXPECT_EQ(platform::sum32(indefinite, -1), 2147483647);
  // The grid count of an out-of-range extent: the indefinite value plus one.
  EXPECT_EQ(platform::sum32(platform::trunc32(1e10), 1), -2147483647);
}

}  // namespace
