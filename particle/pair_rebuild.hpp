// Rebuild of a pair list with its contact history.
//
// Every pair list of the system (sphere-sphere, sphere-wall, sphere-beam) is a
// compact list of entries 1..N grouped by owner, owners ascending, with a
// count per owner and a capacity `cap` per owner; the entry arrays hold cap
// entries for every owner. Between rebuilds the entry number is the identity
// of a pair for the force routines, so a rebuild has to hand every pair that
// is found again the history of its old entry, wherever that entry now lands.
//
// The rebuild works in place:
//  1. spread the compact list into blocks of cap slots per owner, from the
//     last owner down (a destination never lies below its source, and never
//     inside the compact entries still to be read);
//  2. N := 0, then owner by owner in ascending order: copy the owner's old
//     block to scratch, reset its count, enter every accepted partner with
//     zero history (N stored back after every new entry) and copy the history
//     of every scratch entry with the same partner.
// The new entries of owners 1..o lie at or below o*cap, under the old block of
// owner o + 1, so no old block is overwritten before it has been copied.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/arrays.hpp"
#include "platform/numeric.hpp"

// The arrays of one pair list as the rebuild sees them.
template <std::size_t H>
struct pair_list_ref {
  platform::vec1<std::int32_t>* owner;    // written for every new entry
  platform::vec1<std::int32_t>* partner;  // moved by the spread
  platform::vec1<std::int32_t>* count;    // one per owner
  std::int32_t* n;                        // number of entries in the compact part
  std::array<platform::vec1<double>*, H> history;  // carried over, zero for a new pair
  std::int32_t owners;                    // owners are 1..owners
  std::int32_t cap;                       // entries per owner
};

// Where a caller knows beforehand how many partners each owner will enter, it
// passes `new_count(o)`; otherwise no_new_counts.
struct no_new_counts {};

// Rebuilds `list`. For every owner o, `scan(o, enter)` must call `enter(p)` for
// each accepted partner p in the list's order. When the owner already holds
// cap entries, `on_full(cap + 1)` is called instead of entering the pair; if
// it returns, the pair is left out, so no owner ever exceeds cap entries.
// `scratch_partner` and `scratch_history` hold one owner's old block; they
// only grow, so after the first rebuild nothing is allocated here.
//
// With the new counts known, the spread need not give every owner a block of
// cap slots: shifting the whole compact list up by the largest lead of the
// new entries of owners 1..o over their old ones keeps the old block of
// owner o + 1 above the new entries written before it is copied, stays
// within owners * cap slots, and moves far less memory. The entries written
// are the same.
template <std::size_t H, class Scan, class Full, class Counts = no_new_counts>
void rebuild_pair_list(const pair_list_ref<H>& list, std::vector<std::int32_t>& scratch_partner,
                       std::vector<double>& scratch_history, Scan&& scan, Full&& on_full,
                       Counts&& new_count = {}) {
  using platform::index_t;
  constexpr bool counts_known = !std::is_same_v<std::decay_t<Counts>, no_new_counts>;
  auto& owner = *list.owner;
  auto& partner = *list.partner;
  auto& count = *list.count;
  const std::int32_t cap = list.cap;
  const index_t block = cap > 0 ? cap : 0;

  if (scratch_partner.size() < static_cast<std::size_t>(block))
    scratch_partner.resize(static_cast<std::size_t>(block));
  if (scratch_history.size() < static_cast<std::size_t>(block) * H)
    scratch_history.resize(static_cast<std::size_t>(block) * H);

  // 1. Spread: with the new counts a shift of the compact list, otherwise
  // blocks of cap slots, last owner first.
  index_t shift = 0;
  if constexpr (counts_known) {
    index_t old_end = 0, new_end = 0;
    for (std::int32_t o = 1; o <= list.owners; ++o) {
      const std::int32_t c = new_count(o);
      new_end += c < cap ? (c > 0 ? c : 0) : block;
      old_end += count(o);
      shift = std::max(shift, new_end - old_end);
    }
    if (shift > 0) {
      for (index_t src = *list.n; src >= 1; --src) {
        partner(src + shift) = partner(src);
        for (std::size_t h = 0; h < H; ++h) (*list.history[h])(src + shift) = (*list.history[h])(src);
      }
    }
  } else {
    index_t src = *list.n;
    for (std::int32_t o = list.owners; o >= 1; --o) {
      const index_t base = static_cast<index_t>(o - 1) * block;
      if (o > 2 && count(o - 2) > 0) {  // fetch a block that is about to be written
        const index_t ahead = base - 2 * block + 1;
        __builtin_prefetch(&partner(ahead), 1);
        for (std::size_t h = 0; h < H; ++h) __builtin_prefetch(&(*list.history[h])(ahead), 1);
      }
      for (std::int32_t e = count(o); e >= 1; --e) {
        const index_t dst = base + e;
        partner(dst) = partner(src);
        for (std::size_t h = 0; h < H; ++h) (*list.history[h])(dst) = (*list.history[h])(src);
        --src;
      }
    }
  }

  // 2. Rebuild owner by owner.
  std::int32_t n = 0;
  *list.n = 0;
  index_t base = shift;  // where the old block of the owner begins, less one
  for (std::int32_t o = 1; o <= list.owners; ++o) {
    if constexpr (!counts_known) base = static_cast<index_t>(o - 1) * block;
    const std::int32_t k = count(o);
    // Old partners in ascending order (as the scans enter them) are matched
    // by a merge with the new ones; otherwise every new partner is compared
    // with all of them.
    bool ascending = true;
    for (std::int32_t e = 1; e <= k; ++e) {
      const std::int32_t p = partner(base + e);
      if (e > 1 && !(scratch_partner[static_cast<std::size_t>(e - 2)] < p)) ascending = false;
      scratch_partner[static_cast<std::size_t>(e - 1)] = p;
      for (std::size_t h = 0; h < H; ++h)
        scratch_history[static_cast<std::size_t>(e - 1) * H + h] = (*list.history[h])(base + e);
    }
    count(o) = 0;
    // The blocks lie cap entries apart: fetch the next owner's block while
    // this owner's candidates are scanned.
    if (!counts_known && o < list.owners && count(o + 1) > 0) {
      const index_t next = base + block + 1;
      __builtin_prefetch(&partner(next));
      for (std::size_t h = 0; h < H; ++h) __builtin_prefetch(&(*list.history[h])(next));
    }

    std::int32_t next_old = 0;  // merge position in the old partners
    std::int32_t last_new = 0;  // a merge needs the new partners ascending too
    bool merge = ascending;
    auto enter = [&](std::int32_t p) {
      if (count(o) >= cap) {
        on_full(count(o) + 1);
        return;
      }
      ++n;
      owner(n) = o;
      partner(n) = p;
      for (std::size_t h = 0; h < H; ++h) (*list.history[h])(n) = 0.0;
      count(o) += 1;
      *list.n = n;
      if (count(o) > 1 && !(last_new < p)) merge = false;
      last_new = p;
      std::int32_t match = -1;
      if (merge) {
        while (next_old < k && scratch_partner[static_cast<std::size_t>(next_old)] < p) ++next_old;
        if (next_old < k && scratch_partner[static_cast<std::size_t>(next_old)] == p) match = next_old;
      } else {
        // The last equal one, as a comparison with each in turn would leave.
        for (std::int32_t e = 0; e < k; ++e)
          if (scratch_partner[static_cast<std::size_t>(e)] == p) match = e;
      }
      if (match >= 0)
        for (std::size_t h = 0; h < H; ++h)
          (*list.history[h])(n) = scratch_history[static_cast<std::size_t>(match) * H + h];
    };
    scan(o, enter);
    if constexpr (counts_known) base += k;
  }
}

// Truncation toward zero into a 32-bit integer for cell indices and search
// margins. Unlike the processor's conversion (the integer indefinite value),
// values that do not fit saturate and an undefined value gives 0, so that a
// point with such a coordinate stays on its own side of the grid instead of
// wrapping into it, and a huge margin still spans the grid.
inline std::int32_t saturating_trunc32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return platform::trunc32(v);
}

// Cell index of a coordinate on one axis: trunc((x - lower) / edge) + 1. A
// point less than one edge below the lower corner still gets index 1.
inline std::int32_t grid_cell_index(double x, double lower, double edge) {
  return saturating_trunc32(std::trunc((x - lower) / edge) + 1.0);
}
