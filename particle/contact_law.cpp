// Damping ratio of the linear contact model from a restitution coefficient.
#include <cmath>

#include "particle/contact_law.hpp"

double restitution_damping_ratio(double e, double pi) {
  // A fully plastic contact (e = 0) is the limit of the formula: critical
  // damping. The logarithm itself would give no number there.
  if (e == 0.0) return 1.0;
  const double L = std::log(e);
  return -L / std::sqrt(L * L + pi * pi);
}
