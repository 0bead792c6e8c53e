// Band storage of symmetric matrices, the band-matrix product and the banded
// Gauss elimination, checked against dense arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dense_reference.hpp"
#include "frame/frame.hpp"
#include "support/test_support.hpp"

namespace {

using dense_reference::dense;
using dense_reference::dense_solve;

// A random symmetric, diagonally dominant matrix of half band width bw.
dense random_band(int n, int bw, unsigned seed) {
  // A fixed seed per shape gives the same matrix on every run, so a failure can be repeated.
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  dense S(n, std::vector<double>(n, 0.0));
  for (int i = 0; i < n; ++i) {
    // bw counts the diagonal: bw 1 leaves no off-diagonal entry, bw 3 reaches two columns to the
    // right.
    for (int j = i + 1; j < n && j < i + bw; ++j) S[i][j] = S[j][i] = u(gen);
  }
  for (int i = 0; i < n; ++i) {
    double row = 0.0;
    for (int j = 0; j < n; ++j) row += std::abs(S[i][j]);
    // Each diagonal entry exceeds the sum of its row's other magnitudes by at least 1. Elimination
    // without row exchanges therefore meets no zero pivot.
    S[i][i] = row + 1.0 + std::abs(u(gen));
  }
  return S;
}

// Keeps the upper triangle only, with the diagonal in column 1: dense entry (2, 4), counted from
// 1, lands in A(2, 3). Slots that would lie right of the last matrix column stay 0.
arr2<double> to_band(const dense& S, int bw) {
  const int n = static_cast<int>(S.size());
  arr2<double> A;
  A.create(n, bw, 0.0);
  for (int i = 1; i <= n; ++i)
    for (int j = i; j <= n && j < i + bw; ++j) A(i, j - i + 1) = S[i - 1][j - 1];
  return A;
}

// Expected console text of one solve, formed with the platform's own free formatter so that the
// test does not fix spacing by hand.
std::string banners() {
  std::string s;
  for (const char* t : {"*** FORWARD ELIMINATION ***", "*** BACK SUBSTITUTION ***"}) {
    for (const auto& line : platform::format_free({t})) s += line + "\n";
  }
  return s;
}

}  // namespace

TEST(BandProduct, EqualsDenseProduct) {
  struct shape {
    int n, bw;
  };
  // The shapes cover a single equation, a pure diagonal, a full matrix (10, 10) and a band wider
  // than the matrix (5, 9), where row ends must cut the band short.
  for (shape c : {shape{1, 1}, shape{7, 1}, shape{12, 3}, shape{30, 12}, shape{10, 10}, shape{5, 9}}) {
    const dense S = random_band(c.n, c.bw, 17u + c.n * 31u + c.bw);
    arr2<double> A = to_band(S, c.bw);
    vec1<double> x, y;
    x.create(c.n);
    y.create(c.n, 123.0);  // cleared by the product
    for (int i = 1; i <= c.n; ++i) x(i) = std::sin(1.0 + i);
    band_product(A, x, c.n, c.bw, y);
    for (int i = 1; i <= c.n; ++i) {
      double ref = 0.0;
      for (int j = 1; j <= c.n; ++j) ref += S[i - 1][j - 1] * x(j);
      // The tolerance is relative for large values and absolute near zero, because the two
      // products may add their terms in a different order.
      EXPECT_NEAR(y(i), ref, 1e-13 * (1.0 + std::abs(ref))) << "n " << c.n << " bw " << c.bw << " row " << i;
    }
  }
}

TEST(BandProduct, DiagonalBandMultipliesEntryByEntry) {
  arr2<double> A;
  A.create(4, 1);
  vec1<double> x, y;
  x.create(4);
  y.create(4);
  for (int i = 1; i <= 4; ++i) {
    A(i, 1) = 0.1 * i;
    x(i) = 3.0 + i;
  }
  band_product(A, x, 4, 1, y);
  // One product per row leaves nothing to round differently, so exact equality is required.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(y(i), A(i, 1) * x(i));
}

TEST(BandedSolve, MatchesDenseSolutionAndPrintsBothBanners) {
  struct shape {
    int n, bw;
  };
  for (shape c : {shape{2, 2}, shape{9, 4}, shape{24, 12}, shape{40, 7}}) {
    // A fresh capture for each shape, so the console holds the banners of one solve only.
    testing_support::captured_model cm;
    const dense S = random_band(c.n, c.bw, 5u + c.n + 100u * c.bw);
    arr2<double> A = to_band(S, c.bw);
    vec1<double> B;
    B.create(c.n);
    std::vector<double> b(c.n);
    // b keeps a copy of the right-hand side, because banded_solve overwrites B with the solution.
    // The dense reference likewise works from S, not from the band.
    for (int i = 1; i <= c.n; ++i) b[i - 1] = B(i) = std::cos(0.3 * i) * 1000.0;
    banded_solve(cm.m.io, A, B, c.n, c.bw);
    const std::vector<double> x = dense_solve(S, b);
    for (int i = 1; i <= c.n; ++i) EXPECT_NEAR(B(i), x[i - 1], 1e-12 * (1.0 + std::abs(x[i - 1])));
    EXPECT_EQ(cm.console_text(), banners());
  }
}

// With n = 1 there is nothing to eliminate: 10 / 4 = 2.5, exact in binary. Both banners are still
// expected.
TEST(BandedSolve, SingleEquationDividesOnce) {
  testing_support::captured_model cm;
  arr2<double> A;
  A.create(1, 1, 4.0);
  vec1<double> B;
  B.create(1, 10.0);
  banded_solve(cm.m.io, A, B, 1, 1);
  EXPECT_EQ(B(1), 2.5);
  EXPECT_EQ(cm.console_text(), banners());
}

TEST(BandedSolve, DiagonalBandIsSolvedByDivisions) {
  testing_support::captured_model cm;
  arr2<double> A;
  A.create(5, 1);
  vec1<double> B;
  B.create(5);
  for (int i = 1; i <= 5; ++i) {
    A(i, 1) = 0.5 + i;
    B(i) = 7.0 * i;
  }
  banded_solve(cm.m.io, A, B, 5, 1);
  // B(n) / A(n, 1) for the last, B(i) * (1 / A(i, 1)) for the others.
  EXPECT_EQ(B(5), 35.0 / 5.5);
  // Multiplying by a rounded reciprocal can differ from a division in the last bit, so the
  // expected value repeats the solver's order of operations for an exact comparison.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(B(i), 7.0 * i * (1.0 / (0.5 + i)));
}

// A zero or non-finite pivot stops the run naming the equation instead of
// spreading infinities into the frame.
TEST(BandedSolve, SingularSystemEndsTheRunNamingTheEquation) {
  // Each case fills a 3 by 3 system; the third value of upper lies outside the matrix and is 0.
  struct singular_case {
    std::vector<double> diag, upper;  // bw 2: diagonal and first super-diagonal
    std::string equation;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The cases place the bad pivot first, in the middle and last. In the second it appears only
  // during elimination: equation 2 is left with 1 - 1 * 1 / 1 = 0, although its diagonal started
  // at 1. The last case has an infinite pivot, which a test against zero alone would miss.
  const std::vector<singular_case> cases = {
      {{0.0, 1.0, 1.0}, {1.0, 0.0, 0.0}, "pivot of equation 1 "},
      {{1.0, 1.0, 3.0}, {1.0, 0.0, 0.0}, "pivot of equation 2 "},  // [[1,1],[1,1]] block
      {{2.0, 3.0, 0.0}, {0.0, 0.0, 0.0}, "pivot of equation 3 "},
      {{inf, 3.0, 1.0}, {0.0, 0.0, 0.0}, "pivot of equation 1 "},
  };
  for (const auto& c : cases) {
    testing_support::captured_model cm;
    arr2<double> A;
    A.create(3, 2, 0.0);
    vec1<double> B;
    B.create(3, 1.0);
    for (int i = 1; i <= 3; ++i) {
      A(i, 1) = c.diag[i - 1];
      A(i, 2) = c.upper[i - 1];
    }
    try {
      banded_solve(cm.m.io, A, B, 3, 2);
      // Reached only if the solve returns, which would mean that the bad pivot was accepted.
      ADD_FAILURE() << "no failure for " << c.equation;
    } catch (const platform::run_ended& e) {
      EXPECT_NE(e.status, 0);
      // The trailing space in the expected text closes the number, so equation 1 cannot match
      // equation 10.
      EXPECT_NE(e.message.find(c.equation), std::string::npos) << e.message;
      EXPECT_NE(e.message.find("singular"), std::string::npos) << e.message;
    }
  }
}

// With a plain io_context the end of the run is a real process exit, so the solve runs in a death
// test, which checks for status 3. The all-zero matrix fails at its first pivot.
TEST(BandedSolveDeathTest, SingularSystemExitsWithFailureStatus) {
  EXPECT_EXIT(
      {
        platform::io_context io;
        arr2<double> A;
        A.create(2, 2, 0.0);
        vec1<double> B;
        B.create(2, 1.0);
        banded_solve(io, A, B, 2, 2);
      },
      ::testing::ExitedWithCode(3), "");
}
