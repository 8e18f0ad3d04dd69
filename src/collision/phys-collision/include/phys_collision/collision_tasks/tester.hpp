#pragma once

// The signature every pair tester has, built or to come: one specialisation
// of `ShapeWideTester` per pair of four-lane shape operands, in its own file
// named after the pair (cuboid_cylinder_tester.hpp, ...):
//
//     template <>
//     struct ShapeWideTester<CuboidWide, CylinderWide> {
//         static void test(const CuboidWide& a, const CylinderWide& b,
//                          const PairWideView& pair, Convex4ContactManifoldWide& out);
//     };
//
// A tester is a pure function of its operands (and, for hulls, the read-only
// shape container in `pair`). It works on four lanes in the batch's canonical
// order, never sees pair keys or flip flags, writes the normal and the slots
// it can fill (flag set or cleared), and keeps no state between calls. A
// broken invariant throws `vorrik_utils::Panic`; it never aborts.
//
// A batch whose tester is not built yet names it with `NotBuiltYet`; its
// pairs are skipped with one warning (unsupported_pairs.hpp).

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace phys_collision::collision_tasks {

template <class A, class B>
struct ShapeWideTester;

/// A name usable as a template argument.
template <std::size_t N>
struct TesterName {
    constexpr TesterName(const char (&text)[N]) { std::copy_n(text, N, chars); }
    constexpr std::string_view view() const { return {chars, N - 1}; }
    char chars[N];
};

/// The placeholder tester of a batch whose tester comes later.
template <TesterName Name>
struct NotBuiltYet {
    static constexpr std::string_view name = Name.view();
};

}  // namespace phys_collision::collision_tasks
