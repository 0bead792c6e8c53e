// Dense linear algebra for the frame tests: the independent reference the
// band storage and the banded solver are checked against.
#pragma once

#include <cmath>
#include <utility>
#include <vector>

namespace dense_reference {

using dense = std::vector<std::vector<double>>;

// Dense Gauss elimination with partial pivoting.
inline std::vector<double> dense_solve(dense S, std::vector<double> b) {
  const int n = static_cast<int>(S.size());
  for (int k = 0; k < n; ++k) {
    int p = k;
    for (int i = k + 1; i < n; ++i)
      if (std::abs(S[i][k]) > std::abs(S[p][k])) p = i;
    std::swap(S[k], S[p]);
    std::swap(b[k], b[p]);
    for (int i = k + 1; i < n; ++i) {
      const double c = S[i][k] / S[k][k];
      for (int j = k; j < n; ++j) S[i][j] -= c * S[k][j];
      b[i] -= c * b[k];
    }
  }
  std::vector<double> x(n);
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= S[i][j] * x[j];
    x[i] = s / S[i][i];
  }
  return x;
}

}  // namespace dense_reference
