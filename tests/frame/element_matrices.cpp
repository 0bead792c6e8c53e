// Element stiffness and consistent mass of the two-node space-frame element.
#include <gtest/gtest.h>

#include <cmath>

#include "frame/frame.hpp"

namespace {

constexpr double rho = 7860.0;

struct section {
  double A = 0.01, Iy = 3.0e-5, Iz = 5.0e-5, J = 2.0e-5;
};

// One element from p1 to p2 oriented by the reference point p3; materials 1
// and 2 with different moduli so that a wrong material choice shows.
frame_model one_element(const double p1[3], const double p2[3], const double p3[3], double mat = 1.0,
                        section s = {}) {
  frame_model f;
  f.node_xyz.create(3, 3);
  for (int c = 1; c <= 3; ++c) {
    f.node_xyz(1, c) = p1[c - 1];
    f.node_xyz(2, c) = p2[c - 1];
    f.node_xyz(3, c) = p3[c - 1];
  }
  f.elem_conn.create(1, 3);
  f.elem_conn(1, 1) = 1;
  f.elem_conn(1, 2) = 2;
  f.elem_conn(1, 3) = 3;
  f.elem_material.create(1, mat);
  f.material_props.create(10, 5);
  f.material_props(1, 1) = 2.1e11;
  f.material_props(1, 2) = 8.1e10;
  f.material_props(2, 1) = 7.0e10;
  f.material_props(2, 2) = 2.6e10;
  f.elem_section.create(1, 4);
  f.elem_section(1, 1) = s.A;
  f.elem_section(1, 2) = s.Iy;
  f.elem_section(1, 3) = s.Iz;
  f.elem_section(1, 4) = s.J;
  for (auto* a : {&f.elem_k_local, &f.elem_k_global, &f.elem_m_local, &f.elem_m_global, &f.elem_transform}) {
    a->create(12, 12);
  }
  return f;
}

double max_abs(const platform::arr2<double>& a) {
  double s = 0.0;
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) s = std::max(s, std::abs(a(i, j)));
  return s;
}

const double origin[3] = {0.0, 0.0, 0.0};

}  // namespace

TEST(ElementAxes, ElementAlongXWithReferenceOnYSideHasIdentityTransform) {
  const double p2[3] = {2.0, 0.0, 0.0};
  const double p3[3] = {0.0, 1.0, 0.0};
  frame_model f = one_element(origin, p2, p3);
  const double L = frame_element_stiffness(f, 1, 2);
  EXPECT_EQ(L, 2.0);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(f.elem_transform(i, j), i == j ? 1.0 : 0.0) << i << "," << j;
  // With T = I the global matrices are the local ones.
  frame_element_stiffness(f, 1, 1);
  const platform::arr2<double> k_local = f.elem_k_local;
  frame_element_mass(f, 1, 1, rho);
  const platform::arr2<double> m_local = f.elem_m_local;
  frame_element_mass(f, 1, 2, rho);
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      EXPECT_EQ(f.elem_k_global(i, j), k_local(i, j));
      EXPECT_EQ(f.elem_m_global(i, j), m_local(i, j));
    }
  }
}

TEST(ElementAxes, SwappingEndNodesReversesXAndZAndKeepsY) {
  const double p1[3] = {0.3, -0.2, 0.1};
  const double p2[3] = {1.1, 0.9, -0.4};
  const double p3[3] = {0.0, 0.5, 1.0};
  frame_model f = one_element(p1, p2, p3);
  frame_model g = one_element(p2, p1, p3);
  frame_element_stiffness(f, 1, 1);
  frame_element_stiffness(g, 1, 1);
  // Swap: the reference vector is taken from the other end, but it lies in
  // the same plane, so the axes flip exactly or up to rounding.
  for (int c = 1; c <= 3; ++c) {
    EXPECT_NEAR(g.elem_transform(1, c), -f.elem_transform(1, c), 1e-15);
    EXPECT_NEAR(g.elem_transform(2, c), f.elem_transform(2, c), 1e-15);
    EXPECT_NEAR(g.elem_transform(3, c), -f.elem_transform(3, c), 1e-15);
  }
  // R is a proper rotation: orthonormal rows, right-handed.
  const auto& T = f.elem_transform;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      double dot = 0.0;
      for (int c = 1; c <= 3; ++c) dot += T(i, c) * T(j, c);
      EXPECT_NEAR(dot, i == j ? 1.0 : 0.0, 1e-15);
    }
  }
  const double det = T(1, 1) * (T(2, 2) * T(3, 3) - T(2, 3) * T(3, 2)) -
                     T(1, 2) * (T(2, 1) * T(3, 3) - T(2, 3) * T(3, 1)) +
                     T(1, 3) * (T(2, 1) * T(3, 2) - T(2, 2) * T(3, 1));
  EXPECT_NEAR(det, 1.0, 1e-15);
  // Every diagonal block is the same R.
  for (int b = 1; b < 4; ++b)
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_EQ(T(3 * b + i, 3 * b + j), T(i, j));
}

TEST(ElementStiffness, LocalEntriesFollowBeamTheory) {
  const double p2[3] = {1.5, 0.0, 0.0};
  const double p3[3] = {0.0, 1.0, 0.0};
  section s;
  frame_model f = one_element(origin, p2, p3, 1.0, s);
  const double L = frame_element_stiffness(f, 1, 1);
  const double E = 2.1e11, G = 8.1e10;
  const auto& k = f.elem_k_local;
  EXPECT_DOUBLE_EQ(k(1, 1), E * s.A / L);
  EXPECT_DOUBLE_EQ(k(4, 10), -G * s.J / L);
  // Iz: translation along local y with rotation about local z.
  EXPECT_DOUBLE_EQ(k(2, 2), 12 * E * s.Iz / (L * L * L));
  EXPECT_DOUBLE_EQ(k(2, 6), 6 * E * s.Iz / (L * L));
  EXPECT_DOUBLE_EQ(k(12, 12), 4 * E * s.Iz / L);
  // Iy: translation along local z with rotation about local y, opposite coupling sign.
  EXPECT_DOUBLE_EQ(k(3, 3), 12 * E * s.Iy / (L * L * L));
  EXPECT_DOUBLE_EQ(k(3, 5), -6 * E * s.Iy / (L * L));
  EXPECT_DOUBLE_EQ(k(11, 5), 2 * E * s.Iy / L);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(k(i, j), k(j, i));
}

// A rigid-body motion of the element stores no strain energy: K u = 0 for
// rigid translations and rigid rotations about the end node 1, in any orientation.
TEST(ElementStiffness, RigidBodyMotionsCarryNoForce) {
  const double p1[3] = {0.2, 0.1, -0.3};
  const double p2[3] = {0.9, 1.4, 0.2};
  const double p3[3] = {0.0, 0.0, 1.0};
  frame_model f = one_element(p1, p2, p3);
  frame_element_stiffness(f, 1, 2);
  const double d[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
  const double scale = max_abs(f.elem_k_global);
  for (int mode = 0; mode < 6; ++mode) {
    double u[13] = {};
    if (mode < 3) {
      u[1 + mode] = 1.0;
      u[7 + mode] = 1.0;
    } else {
      double w[3] = {};
      w[mode - 3] = 1.0;
      u[4 + mode - 3] = 1.0;
      u[10 + mode - 3] = 1.0;
      u[7] = w[1] * d[2] - w[2] * d[1];
      u[8] = w[2] * d[0] - w[0] * d[2];
      u[9] = w[0] * d[1] - w[1] * d[0];
    }
    for (int i = 1; i <= 12; ++i) {
      double r = 0.0;
      for (int j = 1; j <= 12; ++j) r += f.elem_k_global(i, j) * u[j];
      EXPECT_NEAR(r, 0.0, 1e-12 * scale) << "mode " << mode << " row " << i;
    }
  }
}

TEST(ElementMass, BlocksSumToElementMassInAnyOrientation) {
  const double p1[3] = {0.1, 0.2, 0.3};
  const double p2[3] = {0.7, 1.9, 0.1};
  const double p3[3] = {1.0, 0.0, 0.0};
  section s;
  frame_model f = one_element(p1, p2, p3, 1.0, s);
  const double L = frame_element_mass(f, 1, 1, rho);
  const double mass = s.A * L * rho;
  const auto& m = f.elem_m_local;
  const int blocks[3][2] = {{1, 7}, {2, 8}, {3, 9}};
  for (const auto& b : blocks) {
    const double sum = m(b[0], b[0]) + m(b[0], b[1]) + m(b[1], b[0]) + m(b[1], b[1]);
    EXPECT_NEAR(sum, mass, 1e-12 * mass);
  }
  EXPECT_NEAR(m(4, 4) + m(4, 10) + m(10, 4) + m(10, 10), mass * s.J / s.A, 1e-12 * mass);
  // A rigid translation along any global axis carries the whole mass.
  frame_element_mass(f, 1, 2, rho);
  for (int c = 1; c <= 3; ++c) {
    const auto& g = f.elem_m_global;
    const double sum = g(c, c) + g(c, 6 + c) + g(6 + c, c) + g(6 + c, 6 + c);
    EXPECT_NEAR(sum, mass, 1e-12 * mass) << "axis " << c;
  }
}

TEST(ElementMatrices, FlagOneLeavesGlobalUntouchedAndGivesSameAxes) {
  const double p1[3] = {0.0, 0.0, 0.0};
  const double p2[3] = {0.0, 2.5, 0.0};
  const double p3[3] = {0.0, 0.0, 1.0};
  frame_model f = one_element(p1, p2, p3);
  f.elem_k_global.fill(-7.0);
  f.elem_m_global.fill(-9.0);
  const double L1 = frame_element_stiffness(f, 1, 1);
  const double Lm1 = frame_element_mass(f, 1, 1, rho);
  const platform::arr2<double> T1 = f.elem_transform;
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      EXPECT_EQ(f.elem_k_global(i, j), -7.0);
      EXPECT_EQ(f.elem_m_global(i, j), -9.0);
    }
  }
  // Any flag other than 1 acts as 2.
  const double L2 = frame_element_stiffness(f, 1, 7);
  const double Lm2 = frame_element_mass(f, 1, 0, rho);
  EXPECT_EQ(L1, L2);
  EXPECT_EQ(Lm1, Lm2);
  EXPECT_EQ(L1, 2.5);
  for (int i = 1; i <= 12; ++i)
    for (int j = 1; j <= 12; ++j) EXPECT_EQ(f.elem_transform(i, j), T1(i, j));
  EXPECT_NE(f.elem_k_global(1, 1), -7.0);
  EXPECT_NE(f.elem_m_global(1, 1), -9.0);
  // Along y with the reference point above: local y is global z, local z is global x.
  EXPECT_EQ(T1(2, 3), 1.0);
  EXPECT_EQ(T1(3, 1), 1.0);
}

TEST(ElementStiffness, MaterialNumberIsTruncated) {
  const double p2[3] = {1.0, 0.0, 0.0};
  const double p3[3] = {0.0, 1.0, 0.0};
  frame_model f1 = one_element(origin, p2, p3, 1.5);
  frame_model f2 = one_element(origin, p2, p3, 2.7);
  frame_element_stiffness(f1, 1, 1);
  frame_element_stiffness(f2, 1, 1);
  section s;
  EXPECT_DOUBLE_EQ(f1.elem_k_local(1, 1), 2.1e11 * s.A);
  EXPECT_DOUBLE_EQ(f1.elem_k_local(4, 4), 8.1e10 * s.J);
  EXPECT_DOUBLE_EQ(f2.elem_k_local(1, 1), 7.0e10 * s.A);
  EXPECT_DOUBLE_EQ(f2.elem_k_local(4, 4), 2.6e10 * s.J);
}

TEST(ElementMatrices, GlobalMatricesAreSymmetricCongruences) {
  const double p1[3] = {0.4, -0.3, 0.2};
  const double p2[3] = {-0.5, 0.8, 1.3};
  const double p3[3] = {1.0, 1.0, 1.0};
  frame_model f = one_element(p1, p2, p3);
  frame_element_stiffness(f, 1, 2);
  frame_element_mass(f, 1, 2, rho);
  const double ks = max_abs(f.elem_k_global), ms = max_abs(f.elem_m_global);
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      EXPECT_NEAR(f.elem_k_global(i, j), f.elem_k_global(j, i), 1e-14 * ks);
      EXPECT_NEAR(f.elem_m_global(i, j), f.elem_m_global(j, i), 1e-14 * ms);
    }
  }
  // T K_g T^T returns the local matrix.
  frame_model g = f;
  frame_element_stiffness(g, 1, 1);
  const auto& T = f.elem_transform;
  for (int i = 1; i <= 12; ++i) {
    for (int j = 1; j <= 12; ++j) {
      double s = 0.0;
      for (int a = 1; a <= 12; ++a)
        for (int b = 1; b <= 12; ++b) s += T(i, a) * f.elem_k_global(a, b) * T(j, b);
      EXPECT_NEAR(s, g.elem_k_local(i, j), 1e-12 * ks);
    }
  }
}
