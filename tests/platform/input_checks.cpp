// Checks of input values: the refusal line names the place, the field and
// the value; values inside the limits pass.
#include "platform/input_checks.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
// A namespace-scope constant, so the captureless lambdas in the table can use it. It compares
// unequal even to itself, so the cases check its printed text.
const double nan = std::nan("");

// The refusal message of a check, or "" when it passes.
std::string refusal(const std::function<void(const platform::input_site&)>& check) {
  std::ostringstream console;  // outlives the context that writes to it
  platform::io_context io;
  io.out = &console;
  // The end of the run has to arrive as an exception for the catch below to pick up its status and
  // message.
  io.exit_on_end = false;
  try {
    check({io, "deck.inp, record 7"});
  } catch (const platform::run_ended& e) {
    // A non-fatal expectation: a wrong status is reported and the message is still returned for
    // comparison.
    EXPECT_EQ(e.status, 2);
    return e.message;
  }
  return "";
}

// Each row runs one check through refusal(). The rows sit on both sides of a limit where there is
// one: 2147483647 passes and 2147483648 is refused, 0 is no magnitude but 1e-300 is, and a range
// includes its ends.
TEST(InputChecks, RefusalsNameThePlaceTheFieldAndTheValue) {
  using platform::input_site;
  const struct {
    const char* name;
    std::function<void(const input_site&)> check;
    const char* refused;  // expected start of the message after the program name; nullptr: passes
  } cases[] = {
      {"nan", [](const input_site& at) { platform::require_finite(at, "rho", nan); }, "deck.inp, record 7: rho = nan"},
      {"-inf", [](const input_site& at) { platform::require_finite(at, "rho", -inf); }, "deck.inp, record 7: rho = -inf"},
      {"finite", [](const input_site& at) { platform::require_finite(at, "rho", 1e308); }, nullptr},
      {"second real of a read",
       [](const input_site& at) {
         // The integer takes a position in the list too: n is value 1, a is value 2 and the
         // infinite b is value 3, the number the message gives.
         std::int32_t n = 1;
         double a = 2.5, b = inf;
         platform::require_finite_reals(at, {n, a, b});
       },
       "deck.inp, record 7: value 3 = inf"},
      {"zero magnitude", [](const input_site& at) { platform::require_positive(at, "E", 0.0, "a modulus"); },
       "deck.inp, record 7: E = 0, but a modulus is a positive magnitude"},
      {"infinite magnitude", [](const input_site& at) { platform::require_positive(at, "E", inf, "a modulus"); },
       "deck.inp, record 7: E = inf"},
      {"least magnitude", [](const input_site& at) { platform::require_positive(at, "E", 1e-300, "a modulus"); },
       nullptr},
      {"above the range", [](const input_site& at) { platform::require_within(at, "e", 1.0000001, 0.0, 1.0, "e <= 1"); },
       "deck.inp, record 7: e = 1.0000001, but e <= 1"},
      {"nan in a range", [](const input_site& at) { platform::require_within(at, "e", nan, 0.0, 1.0, "e <= 1"); },
       "deck.inp, record 7: e = nan"},
      {"range ends", [](const input_site& at) { platform::require_within(at, "e", 0.0, 0.0, 1.0, "-"); }, nullptr},
      {"largest count", [](const input_site& at) { platform::require_fits32(at, "n", 2147483647, "n"); }, nullptr},
      {"count past 32 bits", [](const input_site& at) { platform::require_fits32(at, "n", 2147483648LL, "n"); },
       "deck.inp, record 7: n = 2147483648"},
      {"count below 32 bits", [](const input_site& at) { platform::require_fits32(at, "n", -2147483649LL, "n"); },
       "deck.inp, record 7: n = -2147483649"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = refusal(c.check);
    // Tested first because a null pointer must not be appended to a std::string.
    if (c.refused == nullptr) {
      EXPECT_EQ(message, "");
    } else {
      // rfind with position 0 matches only at the start, so the rest of the message is free: "E =
      // inf" may be followed by further text.
      EXPECT_EQ(message.rfind(std::string("trackbox: ") + c.refused, 0), 0u) << message;
    }
  }
}

}  // namespace
