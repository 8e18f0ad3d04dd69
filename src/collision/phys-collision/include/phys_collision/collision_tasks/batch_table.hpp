/*
 * Turns a pair of shape kinds into a batch number, and a batch number into the types and constants
 * needed to store and test its pairs, all at compile time. `batch_for` reads the number from
 * `BATCH_MATRIX`, and `BatchSpec` supplies the record type, tester and slot count for it.
 * `ShapeBatches` builds one list per number from these rows, so the enum, the rows and the matrix
 * have to be changed together. The triangle batches have rows but no matrix cell, so their records
 * must be put on the lists directly.
 */
#pragma once

// The 39 pair batches, in the order `Batches::execute` runs them, and the
// matrix that sends a pair of shape kinds to its batch. Each batch fixes a
// canonical order (A, B) through its record type; a pair given the other way
// round is stored swapped with its flip flag set.

#include "phys_collision/collision_tasks/capsule_capsule_tester.hpp"
#include "phys_collision/collision_tasks/capsule_cuboid_tester.hpp"
#include "phys_collision/collision_tasks/capsule_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/capsule_cylinder_tester.hpp"
#include "phys_collision/collision_tasks/capsule_plane_tester.hpp"
#include "phys_collision/collision_tasks/capsule_triangle_tester.hpp"
#include "phys_collision/collision_tasks/convex_hull_infinite_plane_tester.hpp"
#include "phys_collision/collision_tasks/convex_hull_pair_tester.hpp"
#include "phys_collision/collision_tasks/cuboid_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/cuboid_cuboid_tester.hpp"
#include "phys_collision/collision_tasks/cuboid_cylinder_tester.hpp"
#include "phys_collision/collision_tasks/cuboid_infinite_plane_tester.hpp"
#include "phys_collision/collision_tasks/cuboid_triangle_tester.hpp"
#include "phys_collision/collision_tasks/cylinder_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/cylinder_cylinder_tester.hpp"
#include "phys_collision/collision_tasks/cylinder_infinite_plane_tester.hpp"
#include "phys_collision/collision_tasks/ellipsoid_plane_tester.hpp"
#include "phys_collision/collision_tasks/ellipsoid_tester.hpp"
#include "phys_collision/collision_tasks/pairs.hpp"
#include "phys_collision/collision_tasks/sphere_capsule_tester.hpp"
#include "phys_collision/collision_tasks/sphere_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/sphere_cuboid_tester.hpp"
#include "phys_collision/collision_tasks/sphere_cylinder_tester.hpp"
#include "phys_collision/collision_tasks/sphere_plane_tester.hpp"
#include "phys_collision/collision_tasks/sphere_sphere_tester.hpp"
#include "phys_collision/collision_tasks/sphere_triangle_tester.hpp"
#include "phys_collision/collision_tasks/tester.hpp"
#include "phys_collision/collision_tasks/triangle_convex_hull_tester.hpp"
#include "phys_collision/collision_tasks/triangle_cylinder_tester.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace phys_collision::collision_tasks {

/// The pair batches, one per pair of shape kinds that has a tester.
enum class BatchId : std::uint8_t {
    // Values start at 0 and run without gaps, because each one is also the index of the batch's
    // list in the `ShapeBatches` tuple. Moving an entry therefore moves its list and its place in
    // the running order, which changes the order in which results reach the callback.
    SphereSphere,
    SphereCuboid,
    SphereCapsule,
    SphereInfinitePlane,
    SphereCylinder,
    CapsuleCuboid,
    CapsuleCylinder,
    CuboidCylinder,
    CapsuleInfinitePlane,
    CuboidInfinitePlane,
    CylinderInfinitePlane,
    ConvexHullInfinitePlane,
    CylinderConvexHull,
    CuboidCuboid,
    CapsuleCapsule,
    CylinderCylinder,
    ConvexHullConvexHull,
    CapsuleConvexHull,
    SphereConvexHull,
    CuboidConvexHull,
    // The ten entries from here to `HFieldTriangleConvexHull` (20 to 29) do not appear in
    // `BATCH_MATRIX`, so `batch_for` cannot return them. The two ellipsoid-triangle entries at the
    // end of the enum are in the same position.
    SphereTriangle,
    CapsuleTriangle,
    CuboidTriangle,
    TriangleCylinder,
    TriangleConvexHull,
    SphereHFieldTriangle,
    CapsuleHFieldTriangle,
    CuboidHFieldTriangle,
    HFieldTriangleCylinder,
    HFieldTriangleConvexHull,
    // The ellipsoid batches come after the triangle ones, so the entries that the matrix can
    // return are not one contiguous range: they are 0 to 19 and 30 to 36.
    SphereEllipsoid,
    EllipsoidEllipsoid,
    EllipsoidCapsule,
    EllipsoidCuboid,
    EllipsoidCylinder,
    EllipsoidConvexHull,
    EllipsoidInfinitePlane,
    EllipsoidTriangle,
    EllipsoidHFieldTriangle,
    // Has to stay last: its value, 39, is the number of batches. It also serves as the answer for
    // a pair without a batch, so it must not be used as a list index.
    Count,
};

// Sizes the index sequence from which `ShapeBatches` makes its lists. A new entry placed before
// `Count` raises it automatically, and the tuple then needs a `BatchSpec` row for that entry to
// compile.
inline constexpr std::size_t BATCH_COUNT = static_cast<std::size_t>(BatchId::Count);

/// One row of the batch table: record type, tester, the number of slots the
/// tester can fill, whether the runner clears all contact flags before the
/// tester runs, and the batch's name in messages.
template <class R, class T, std::size_t Slots, TesterName Name, bool ClearsFlags = false>
struct Batch {
    using Record = R;
    using Tester = T;
    // An upper limit per pair, not the number of contacts found. In the rows below it is 1, 2 or
    // 4.
    static constexpr std::size_t slots = Slots;
    // False unless a row passes a fifth argument, so a new tester that relies on cleared flags has
    // to ask for it explicitly.
    static constexpr bool clears_flags = ClearsFlags;
    // `Name` is a class-type template argument, and such an object has static storage, so a view
    // into it stays valid for the whole run.
    static constexpr std::string_view name = Name.view();
};

// Left undefined on purpose of the lookup: naming an id that has no row below, `Count` included,
// is a compile error rather than a silent default.
template <BatchId Id>
struct BatchSpec;

// clang-format off
template <> struct BatchSpec<BatchId::SphereSphere> : Batch<SpherePair, ShapeWideTester<SphereWide, SphereWide>, 1, "sphere-sphere"> {};
// `SphereIncludingPair` names only the other shape, since the sphere is implied. The tester's
// first type is still the sphere, which makes it side A.
template <> struct BatchSpec<BatchId::SphereCuboid> : Batch<SphereIncludingPair<shape::Cuboid>, ShapeWideTester<SphereWide, CuboidWide>, 1, "sphere-cuboid"> {};
template <> struct BatchSpec<BatchId::SphereCapsule> : Batch<SphereIncludingPair<shape::Capsule>, ShapeWideTester<SphereWide, CapsuleWide>, 1, "sphere-capsule"> {};
template <> struct BatchSpec<BatchId::SphereInfinitePlane> : Batch<SphereIncludingPair<shape::InfinitePlane>, ShapeWideTester<SphereWide, InfinitePlaneWide>, 1, "sphere-plane"> {};
template <> struct BatchSpec<BatchId::SphereCylinder> : Batch<SphereIncludingPair<shape::Cylinder>, ShapeWideTester<SphereWide, CylinderWide>, 1, "sphere-cylinder"> {};
// The two shape types and the two wide types must be listed in the same order. Reversing just one
// of them would hand the tester a record whose sides do not match its own A and B.
template <> struct BatchSpec<BatchId::CapsuleCuboid> : Batch<StandardPair<shape::Capsule, shape::Cuboid>, ShapeWideTester<CapsuleWide, CuboidWide>, 2, "capsule-cuboid"> {};
template <> struct BatchSpec<BatchId::CapsuleCylinder> : Batch<StandardPair<shape::Capsule, shape::Cylinder>, ShapeWideTester<CapsuleWide, CylinderWide>, 2, "capsule-cylinder"> {};
template <> struct BatchSpec<BatchId::CuboidCylinder> : Batch<StandardPair<shape::Cuboid, shape::Cylinder>, ShapeWideTester<CuboidWide, CylinderWide>, 4, "cuboid-cylinder"> {};
template <> struct BatchSpec<BatchId::CapsuleInfinitePlane> : Batch<StandardPair<shape::Capsule, shape::InfinitePlane>, ShapeWideTester<CapsuleWide, InfinitePlaneWide>, 2, "capsule-plane"> {};
template <> struct BatchSpec<BatchId::CuboidInfinitePlane> : Batch<StandardPair<shape::Cuboid, shape::InfinitePlane>, ShapeWideTester<CuboidWide, InfinitePlaneWide>, 4, "cuboid-plane"> {};
template <> struct BatchSpec<BatchId::CylinderInfinitePlane> : Batch<StandardPair<shape::Cylinder, shape::InfinitePlane>, ShapeWideTester<CylinderWide, InfinitePlaneWide>, 4, "cylinder-plane"> {};
// The trailing true asks the runner to clear the contact flags first. It is set row by row and
// cannot be inferred from the shapes: the capsule-hull and sphere-hull rows also involve a hull
// and leave it false.
template <> struct BatchSpec<BatchId::ConvexHullInfinitePlane> : Batch<StandardPair<shape::ConvexHull, shape::InfinitePlane>, ShapeWideTester<ConvexHullWide, InfinitePlaneWide>, 4, "hull-plane", true> {};
template <> struct BatchSpec<BatchId::CylinderConvexHull> : Batch<StandardPair<shape::Cylinder, shape::ConvexHull>, ShapeWideTester<CylinderWide, ConvexHullWide>, 4, "cylinder-hull", true> {};
// Both sides are the same kind, so one shape type is enough and there is no canonical order for
// the caller's pair to violate.
template <> struct BatchSpec<BatchId::CuboidCuboid> : Batch<FliplessPair<shape::Cuboid>, ShapeWideTester<CuboidWide, CuboidWide>, 4, "cuboid-cuboid"> {};
template <> struct BatchSpec<BatchId::CapsuleCapsule> : Batch<FliplessPair<shape::Capsule>, ShapeWideTester<CapsuleWide, CapsuleWide>, 2, "capsule-capsule"> {};
template <> struct BatchSpec<BatchId::CylinderCylinder> : Batch<FliplessPair<shape::Cylinder>, ShapeWideTester<CylinderWide, CylinderWide>, 4, "cylinder-cylinder", true> {};
template <> struct BatchSpec<BatchId::ConvexHullConvexHull> : Batch<FliplessPair<shape::ConvexHull>, ShapeWideTester<ConvexHullWide, ConvexHullWide>, 4, "hull-hull", true> {};
// Two slots and no flag clearing, unlike the cuboid, cylinder and hull rows against a hull, which
// have four slots and ask for clearing.
template <> struct BatchSpec<BatchId::CapsuleConvexHull> : Batch<StandardPair<shape::Capsule, shape::ConvexHull>, ShapeWideTester<CapsuleWide, ConvexHullWide>, 2, "capsule-hull"> {};
template <> struct BatchSpec<BatchId::SphereConvexHull> : Batch<SphereIncludingPair<shape::ConvexHull>, ShapeWideTester<SphereWide, ConvexHullWide>, 1, "sphere-hull"> {};
template <> struct BatchSpec<BatchId::CuboidConvexHull> : Batch<StandardPair<shape::Cuboid, shape::ConvexHull>, ShapeWideTester<CuboidWide, ConvexHullWide>, 4, "cuboid-hull", true> {};
template <> struct BatchSpec<BatchId::SphereTriangle> : Batch<SphereIncludingPair<shape::Triangle>, ShapeWideTester<SphereWide, TriangleWide>, 1, "sphere-triangle"> {};
template <> struct BatchSpec<BatchId::CapsuleTriangle> : Batch<StandardPair<shape::Capsule, shape::Triangle>, ShapeWideTester<CapsuleWide, TriangleWide>, 2, "capsule-triangle"> {};
template <> struct BatchSpec<BatchId::CuboidTriangle> : Batch<StandardPair<shape::Cuboid, shape::Triangle>, ShapeWideTester<CuboidWide, TriangleWide>, 4, "cuboid-triangle"> {};
// The triangle is side A here and in the next row, but side B in the three rows above. Code that
// fills these lists must follow the row's order rather than assume a fixed side for the triangle.
template <> struct BatchSpec<BatchId::TriangleCylinder> : Batch<StandardPair<shape::Triangle, shape::Cylinder>, ShapeWideTester<TriangleWide, CylinderWide>, 4, "triangle-cylinder", true> {};
template <> struct BatchSpec<BatchId::TriangleConvexHull> : Batch<StandardPair<shape::Triangle, shape::ConvexHull>, ShapeWideTester<TriangleWide, ConvexHullWide>, 4, "triangle-hull", true> {};
// Height-field triangles have their own shape and wide types, hence their own five rows. These
// repeat the slot counts, side order and flag settings of the plain triangle rows, so a change to
// one group usually concerns the other.
template <> struct BatchSpec<BatchId::SphereHFieldTriangle> : Batch<SphereIncludingPair<shape::HFieldTriangle>, ShapeWideTester<SphereWide, HFieldTriangleWide>, 1, "sphere-height-field-triangle"> {};
template <> struct BatchSpec<BatchId::CapsuleHFieldTriangle> : Batch<StandardPair<shape::Capsule, shape::HFieldTriangle>, ShapeWideTester<CapsuleWide, HFieldTriangleWide>, 2, "capsule-height-field-triangle"> {};
template <> struct BatchSpec<BatchId::CuboidHFieldTriangle> : Batch<StandardPair<shape::Cuboid, shape::HFieldTriangle>, ShapeWideTester<CuboidWide, HFieldTriangleWide>, 4, "cuboid-height-field-triangle"> {};
template <> struct BatchSpec<BatchId::HFieldTriangleCylinder> : Batch<StandardPair<shape::HFieldTriangle, shape::Cylinder>, ShapeWideTester<HFieldTriangleWide, CylinderWide>, 4, "height-field-triangle-cylinder", true> {};
template <> struct BatchSpec<BatchId::HFieldTriangleConvexHull> : Batch<StandardPair<shape::HFieldTriangle, shape::ConvexHull>, ShapeWideTester<HFieldTriangleWide, ConvexHullWide>, 4, "height-field-triangle-hull", true> {};
// The sphere stays side A against an ellipsoid. In the other mixed ellipsoid rows the ellipsoid is
// side A.
template <> struct BatchSpec<BatchId::SphereEllipsoid> : Batch<SphereIncludingPair<shape::Ellipsoid>, ShapeWideTester<SphereWide, EllipsoidWide>, 1, "sphere-ellipsoid"> {};
// Every ellipsoid row has a single slot, even against a cuboid or a plane, where other shapes can
// fill up to four.
template <> struct BatchSpec<BatchId::EllipsoidEllipsoid> : Batch<FliplessPair<shape::Ellipsoid>, ShapeWideTester<EllipsoidWide, EllipsoidWide>, 1, "ellipsoid-ellipsoid"> {};
template <> struct BatchSpec<BatchId::EllipsoidCapsule> : Batch<StandardPair<shape::Ellipsoid, shape::Capsule>, ShapeWideTester<EllipsoidWide, CapsuleWide>, 1, "ellipsoid-capsule"> {};
template <> struct BatchSpec<BatchId::EllipsoidCuboid> : Batch<StandardPair<shape::Ellipsoid, shape::Cuboid>, ShapeWideTester<EllipsoidWide, CuboidWide>, 1, "ellipsoid-cuboid"> {};
template <> struct BatchSpec<BatchId::EllipsoidCylinder> : Batch<StandardPair<shape::Ellipsoid, shape::Cylinder>, ShapeWideTester<EllipsoidWide, CylinderWide>, 1, "ellipsoid-cylinder"> {};
template <> struct BatchSpec<BatchId::EllipsoidConvexHull> : Batch<StandardPair<shape::Ellipsoid, shape::ConvexHull>, ShapeWideTester<EllipsoidWide, ConvexHullWide>, 1, "ellipsoid-hull"> {};
template <> struct BatchSpec<BatchId::EllipsoidInfinitePlane> : Batch<StandardPair<shape::Ellipsoid, shape::InfinitePlane>, ShapeWideTester<EllipsoidWide, InfinitePlaneWide>, 1, "ellipsoid-plane"> {};
template <> struct BatchSpec<BatchId::EllipsoidTriangle> : Batch<StandardPair<shape::Ellipsoid, shape::Triangle>, ShapeWideTester<EllipsoidWide, TriangleWide>, 1, "ellipsoid-triangle"> {};
template <> struct BatchSpec<BatchId::EllipsoidHFieldTriangle> : Batch<StandardPair<shape::Ellipsoid, shape::HFieldTriangle>, ShapeWideTester<EllipsoidWide, HFieldTriangleWide>, 1, "ellipsoid-height-field-triangle"> {};
// clang-format on

/// The batch of each pair of shape kinds that `Batches::push` stores itself,
/// rows and columns in `ShapeKind` order (SDF pairs and custom shapes take
/// other roads). Symmetric; `none` marks a kind pair with no batch.
inline constexpr std::size_t ROUTED_KINDS = 8;

// The lambda runs during constant initialisation and keeps the unqualified enum names out of the
// namespace. A cell and its mirror across the diagonal must be edited together; otherwise the
// batch would depend on which shape the caller listed first.
inline constexpr auto BATCH_MATRIX = [] {
    using enum BatchId;
    // Sharing the value of `Count` lets a caller make one comparison for both an empty cell and a
    // kind outside the matrix.
    constexpr BatchId none = Count;
    // clang-format off
    return std::array<std::array<BatchId, ROUTED_KINDS>, ROUTED_KINDS>{{
        //           Cuboid               Sphere               Capsule               Cylinder               ConvexHull               Sdf   InfinitePlane            Ellipsoid
        /*Cuboid*/  {{CuboidCuboid,        SphereCuboid,        CapsuleCuboid,        CuboidCylinder,        CuboidConvexHull,        none, CuboidInfinitePlane,     EllipsoidCuboid}},
        /*Sphere*/  {{SphereCuboid,        SphereSphere,        SphereCapsule,        SphereCylinder,        SphereConvexHull,        none, SphereInfinitePlane,     SphereEllipsoid}},
        /*Capsule*/ {{CapsuleCuboid,       SphereCapsule,       CapsuleCapsule,       CapsuleCylinder,       CapsuleConvexHull,       none, CapsuleInfinitePlane,    EllipsoidCapsule}},
        /*Cylinder*/{{CuboidCylinder,      SphereCylinder,      CapsuleCylinder,      CylinderCylinder,      CylinderConvexHull,      none, CylinderInfinitePlane,   EllipsoidCylinder}},
        /*Hull*/    {{CuboidConvexHull,    SphereConvexHull,    CapsuleConvexHull,    CylinderConvexHull,    ConvexHullConvexHull,    none, ConvexHullInfinitePlane, EllipsoidConvexHull}},
        /*Sdf*/     {{none,                none,                none,                 none,                  none,                    none, none,                    none}},
        /*Plane*/   {{CuboidInfinitePlane, SphereInfinitePlane, CapsuleInfinitePlane, CylinderInfinitePlane, ConvexHullInfinitePlane, none, none,                    EllipsoidInfinitePlane}},
        /*Ellips.*/ {{EllipsoidCuboid,     SphereEllipsoid,     EllipsoidCapsule,     EllipsoidCylinder,     EllipsoidConvexHull,     none, EllipsoidInfinitePlane,  EllipsoidEllipsoid}},
    }};
    // clang-format on
}();

// Gives the same batch for either order: (Cuboid, Sphere) reads cell [0][1] and (Sphere, Cuboid)
// reads cell [1][0], and both hold `SphereCuboid`. The result does not say which shape is side A,
// so the caller must work out the swap itself. It must also test for `Count` before using the
// result, as two planes give.
constexpr BatchId batch_for(ShapeKind a, ShapeKind b) {
    const auto i = static_cast<std::size_t>(a);
    const auto j = static_cast<std::size_t>(b);
    // Both bounds are tested before the lookup because indexing a std::array with [] is not
    // range-checked. Kinds numbered 8 or higher get `Count` and never reach the matrix.
    return i < ROUTED_KINDS && j < ROUTED_KINDS ? BATCH_MATRIX[i][j] : BatchId::Count;
}

}  // namespace phys_collision::collision_tasks
