/*
 * Each check returns silently for an acceptable value and otherwise formats it for reject_value,
 * which composes one line and ends the run through reject_input, so no check returns after a
 * refusal.
 */
#include "platform/input_checks.hpp"

#include <charconv>
#include <cmath>

namespace platform {

std::string real_text(double v) {
  char buf[64];
  // to_chars writes no terminator, so res.ptr marks the end; a double's shortest form needs at
  // most 24 characters.
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

void reject_value(const input_site& at, std::string_view field, std::string_view value, std::string_view need) {
  reject_input(at.io, at.where + ": " + std::string(field) + " = " + std::string(value) + ", but " +
                          std::string(need));
}

void require_finite(const input_site& at, std::string_view field, double v) {
  if (!std::isfinite(v)) reject_value(at, field, real_text(v), "the value must be a finite number");
}

void require_finite_reals(const input_site& at, const std::vector<in_ref>& targets) {
  for (std::size_t k = 0; k < targets.size(); ++k) {
    // Skipped targets still count: an integer followed by an infinite real is reported as "value
    // 2".
    if (targets[k].kind != in_ref::real) continue;
    require_finite(at, "value " + std::to_string(k + 1), *static_cast<const double*>(targets[k].p));
  }
}

void require_positive(const input_site& at, std::string_view field, double v, std::string_view what) {
  // NaN fails the negated comparison; positive infinity passes it and needs the second test.
  if (!(v > 0.0) || !std::isfinite(v))
    reject_value(at, field, real_text(v), std::string(what) + " is a positive magnitude");
}

void require_within(const input_site& at, std::string_view field, double v, double lo, double hi,
                    std::string_view need) {
  if (!(v >= lo && v <= hi)) reject_value(at, field, real_text(v), need);
}

void require_above_up_to(const input_site& at, std::string_view field, double v, double lo, double hi,
                         std::string_view need) {
  if (!(v > lo && v <= hi)) reject_value(at, field, real_text(v), need);
}

// Callers must widen before adding: 2147483647 + 1 has to arrive as 2147483648 to be refused.
void require_fits32(const input_site& at, std::string_view field, std::int64_t v, std::string_view what) {
  if (!fits32(v))
    reject_value(at, field, std::to_string(v), std::string(what) + " must fit a 32-bit count (at most 2147483647)");
}

}  // namespace platform
