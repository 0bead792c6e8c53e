// One-based arrays for the model storage, so that formulas read with the same
// indices as the physics (sphere 1, wall 1, degree of freedom 1).
//
// An array is created once with its extents (an extent below 1 gives an empty
// array) and never resized; creating it again replaces it. Multi-index arrays
// keep the last index fastest in memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace platform {

using index_t = std::int64_t;

[[noreturn]] void array_bounds_failure(const char* what, index_t i, index_t n);

#ifdef TRACK_CHECKED
#define TRACK_BOUNDS(i, n)                                               \
  do {                                                                   \
    if ((i) < 1 || (i) > (n)) ::platform::array_bounds_failure(__func__, (i), (n)); \
  } while (0)
#else
#define TRACK_BOUNDS(i, n) ((void)0)
#endif

inline index_t clamp_extent(index_t n) { return n < 1 ? 0 : n; }

template <class T>
class vec1 {
 public:
  void create(index_t n, const T& value = T{}) {
    n_ = clamp_extent(n);
    d_.assign(static_cast<std::size_t>(n_), value);
  }
  void fill(const T& value) { d_.assign(d_.size(), value); }
  T& operator()(index_t i) {
    TRACK_BOUNDS(i, n_);
    return d_[static_cast<std::size_t>(i - 1)];
  }
  const T& operator()(index_t i) const {
    TRACK_BOUNDS(i, n_);
    return d_[static_cast<std::size_t>(i - 1)];
  }
  index_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }

 private:
  std::vector<T> d_;
  index_t n_ = 0;
};

template <class T>
class arr2 {
 public:
  void create(index_t n1, index_t n2, const T& value = T{}) {
    n1_ = clamp_extent(n1);
    n2_ = clamp_extent(n2);
    d_.assign(static_cast<std::size_t>(n1_ * n2_), value);
  }
  void fill(const T& value) { d_.assign(d_.size(), value); }
  T& operator()(index_t i, index_t j) {
    TRACK_BOUNDS(i, n1_);
    TRACK_BOUNDS(j, n2_);
    return d_[static_cast<std::size_t>((i - 1) * n2_ + (j - 1))];
  }
  const T& operator()(index_t i, index_t j) const {
    TRACK_BOUNDS(i, n1_);
    TRACK_BOUNDS(j, n2_);
    return d_[static_cast<std::size_t>((i - 1) * n2_ + (j - 1))];
  }
  index_t size1() const { return n1_; }
  index_t size2() const { return n2_; }
  T* data() { return d_.data(); }
  const T* data() const { return d_.data(); }

 private:
  std::vector<T> d_;
  index_t n1_ = 0, n2_ = 0;
};

template <class T>
class arr3 {
 public:
  void create(index_t n1, index_t n2, index_t n3, const T& value = T{}) {
    n1_ = clamp_extent(n1);
    n2_ = clamp_extent(n2);
    n3_ = clamp_extent(n3);
    d_.assign(static_cast<std::size_t>(n1_ * n2_ * n3_), value);
  }
  void fill(const T& value) { d_.assign(d_.size(), value); }
  T& operator()(index_t i, index_t j, index_t k) {
    TRACK_BOUNDS(i, n1_);
    TRACK_BOUNDS(j, n2_);
    TRACK_BOUNDS(k, n3_);
    return d_[static_cast<std::size_t>(((i - 1) * n2_ + (j - 1)) * n3_ + (k - 1))];
  }
  const T& operator()(index_t i, index_t j, index_t k) const {
    TRACK_BOUNDS(i, n1_);
    TRACK_BOUNDS(j, n2_);
    TRACK_BOUNDS(k, n3_);
    return d_[static_cast<std::size_t>(((i - 1) * n2_ + (j - 1)) * n3_ + (k - 1))];
  }
  index_t size1() const { return n1_; }
  index_t size2() const { return n2_; }
  index_t size3() const { return n3_; }
  T* data() { return d_.data(); }

 private:
  std::vector<T> d_;
  index_t n1_ = 0, n2_ = 0, n3_ = 0;
};

template <class T>
class arr4 {
 public:
  void create(index_t n1, index_t n2, index_t n3, index_t n4, const T& value = T{}) {
    n1_ = clamp_extent(n1);
    n2_ = clamp_extent(n2);
    n3_ = clamp_extent(n3);
    n4_ = clamp_extent(n4);
    d_.assign(static_cast<std::size_t>(n1_ * n2_ * n3_ * n4_), value);
  }
  void fill(const T& value) { d_.assign(d_.size(), value); }
  T& operator()(index_t i, index_t j, index_t k, index_t l) {
    TRACK_BOUNDS(i, n1_);
    TRACK_BOUNDS(j, n2_);
    TRACK_BOUNDS(k, n3_);
    TRACK_BOUNDS(l, n4_);
    return d_[static_cast<std::size_t>((((i - 1) * n2_ + (j - 1)) * n3_ + (k - 1)) * n4_ + (l - 1))];
  }
  index_t size1() const { return n1_; }
  index_t size2() const { return n2_; }
  index_t size3() const { return n3_; }
  index_t size4() const { return n4_; }
  T* data() { return d_.data(); }

 private:
  std::vector<T> d_;
  index_t n1_ = 0, n2_ = 0, n3_ = 0, n4_ = 0;
};

// Products of counts that size storage. Some extents are formed in 32-bit
// arithmetic and wrap as a 32-bit integer would; others in 64-bit.
inline std::int32_t product32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline index_t product64(std::int32_t a, std::int32_t b) {
  return static_cast<index_t>(a) * static_cast<index_t>(b);
}
// A 32-bit sum (step and cell counts) that wraps as a 32-bit integer would.
inline std::int32_t sum32(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

}  // namespace platform
