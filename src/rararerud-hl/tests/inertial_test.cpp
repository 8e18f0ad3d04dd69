/*
 * Checks the mass, centre and inertia tensor of links against closed formulas and against a
 * numeric integral. shape and placed make geometries, integrate sums the same solid over a voxel
 * grid, and expect_matches compares that sum with the result of compute_inertial_attrs. Both sides
 * are taken about the link origin, so contributions simply add up. Other tests cover authored
 * values that replace computed ones, failure texts, meshes, and the split of a tensor into moments
 * and axes.
 */
#include "meshes.hpp"

#include <rararerud_hl/model/inertial.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace rararerud_hl::model::inertial;
using rararerud_hl::asset::MeshModelSet;
using tarquen_scene_descriptor::multibody::geom::ShapeType;
namespace testing_meshes = rararerud_hl::testing;

constexpr float kPi = std::numbers::pi_v<float>;
// Index of the up axis, 2 for z. The inside tests below run along z, so they fit results computed
// with this value.
constexpr std::uint8_t kUpZ = 2;

// What size means depends on the kind: a radius for a sphere, half extents for a box, semi-axes
// for an ellipsoid, and a radius with half the straight length for a cylinder or capsule.
Geometry shape(ShapeType kind, std::array<float, 3> size, float density = 1000.0f) {
    Geometry geometry;
    geometry.shape = kind;
    geometry.size = size;
    geometry.physics_material.density = density;
    return geometry;
}

Geometry placed(Geometry geometry, const Eigen::Vector3f& position, const Eigen::Quaternionf& orientation) {
    geometry.position = position;
    geometry.orientation = orientation;
    return geometry;
}

std::string failure_of(const std::function<void()>& run) {
    try {
        run();
    } catch (const Error& error) {
        return error.what();
    }
    return "no failure";
}

// Mass, first moment and inertia about the link origin of a solid given by
// its inside test in the geometry's frame, integrated over a voxel grid of
// its local box.
struct Integrated {
    double mass = 0.0;
    Eigen::Vector3d first_moment = Eigen::Vector3d::Zero();
    Eigen::Matrix3d tensor = Eigen::Matrix3d::Zero();

    // Plain sums are enough because both tensors are about the same origin. Tensors about separate
    // centres would first need the parallel-axis term.
    void add(const Integrated& other) {
        mass += other.mass;
        first_moment += other.first_moment;
        tensor += other.tensor;
    }
};

// half_box must enclose the solid, or the part outside goes uncounted. density is passed
// separately and has to equal the geometry's own. The work grows with the cube of cells: 160 means
// about 4.1 million samples, 200 means 8 million.
Integrated integrate(const std::function<bool(const Eigen::Vector3d&)>& inside, const Eigen::Vector3d& half_box,
                     const Geometry& geometry, double density, int cells = 160) {
    const Eigen::Vector3d step = 2.0 * half_box / cells;
    const double cell_mass = density * step.prod();
    const Eigen::Matrix3d rotation = geometry.orientation.cast<double>().toRotationMatrix();
    const Eigen::Vector3d offset = geometry.position.cast<double>();
    Integrated out;
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            for (int k = 0; k < cells; ++k) {
                // Samples sit at cell centres. With 160 cells and a half width of 0.1 the step is
                // 0.00125 and the first sample lies at -0.099375.
                const Eigen::Vector3d local = -half_box + step.cwiseProduct(Eigen::Vector3d(i + 0.5, j + 0.5, k + 0.5));
                if (!inside(local)) continue;
                // The inside test works in the geometry's frame and the moments in the link's, so
                // the point is turned and shifted after the test.
                const Eigen::Vector3d p = rotation * local + offset;
                out.mass += cell_mass;
                out.first_moment += cell_mass * p;
                // The cell counts as a point mass. Its own small inertia is dropped, an error that
                // shrinks as cells grows.
                out.tensor += cell_mass * (p.squaredNorm() * Eigen::Matrix3d::Identity() - p * p.transpose());
            }
        }
    }
    return out;
}

// Inside tests in the geometry frame; axial shapes run along z (the up axis).
bool in_capsule(const Eigen::Vector3d& p, double r, double h) {
    // Clamping z gives the nearest point on the capsule's core line. h is half of the straight
    // part, so with r = 0.1 and h = 0.2 the tip reaches 0.3.
    const double z = std::clamp(p.z(), -h, h);
    return (p - Eigen::Vector3d(0, 0, z)).squaredNorm() <= r * r;
}
bool in_cylinder(const Eigen::Vector3d& p, double r, double h) {
    return std::abs(p.z()) <= h && p.x() * p.x() + p.y() * p.y() <= r * r;
}

// Tolerances scale with the mass and the tensor's norm, not with the single component, because a
// component can be zero. A relative value of 0.01 allows a first-moment error equal to shifting
// the centre by 0.01.
void expect_matches(const RigidBodyInertia& computed, const Integrated& reference, double relative) {
    EXPECT_NEAR(computed.mass, reference.mass, relative * reference.mass);
    const double scale = reference.tensor.norm();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(computed.first_moment[i], reference.first_moment[i], relative * reference.mass) << "h" << i;
    }
    const Eigen::Matrix3f tensor = computed.rotational.to_matrix();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(tensor(i, j), reference.tensor(i, j), relative * scale) << i << j;
    }
}

TEST(ComplexShape, PrimitivesHaveTheirClosedFormVolumesAndMoments) {
    const MeshModelSet none;
    // The moments are per unit mass, so density plays no part in them.
    struct Case {
        Geometry geometry;
        float volume;
        Eigen::Vector3f moments;
    };
    const float r = 0.5f;
    // The box has sides 1, 2 and 4: volume 8, x moment (4 + 16) / 12. The ellipsoid's x moment is
    // (4 + 9) / 5. The cylinder has radius 0.3 and height 1, and its axial moment of 0.045 is the
    // y entry: no up axis is given here, and the shape runs along y.
    const Case cases[] = {
        {shape(ShapeType::Sphere, {r, 0, 0}), 4.1887903f * r * r * r, Eigen::Vector3f::Constant(0.4f * r * r)},
        {shape(ShapeType::Box, {0.5f, 1.0f, 2.0f}), 8.0f, {20.0f / 12, 17.0f / 12, 5.0f / 12}},
        {shape(ShapeType::Cylinder, {0.3f, 0.5f, 0}), 2 * kPi * 0.09f * 0.5f,
         {(1.0f + 3 * 0.09f) / 12, 0.5f * 0.09f, (1.0f + 3 * 0.09f) / 12}},
        {shape(ShapeType::Ellipsoid, {1, 2, 3}), 4.1887903f * 6, {13.0f / 5, 10.0f / 5, 5.0f / 5}},
        {shape(ShapeType::Plane, {1, 1, 0}), 0.0f, Eigen::Vector3f::Zero()},
    };
    for (const Case& c : cases) {
        const ComplexShape solid(c.geometry, none);
        EXPECT_NEAR(solid.compute_volume(), c.volume, 1e-5f * (1 + c.volume)) << static_cast<int>(c.geometry.shape);
        const phys_inertia::Inertia inertia = solid.compute_inertia();
        // isApprox is relative to the size of the vectors and leaves no margin around zero, so the
        // plane's zero moments have their own check.
        EXPECT_TRUE(inertia.principal_moments.isApprox(c.moments, 1e-5f) ||
                    (c.moments.isZero() && inertia.principal_moments.isZero()))
            << static_cast<int>(c.geometry.shape) << ": " << inertia.principal_moments.transpose();
        // These shapes are centred and aligned with their own axes, so they report neither a
        // rotation nor a centre.
        EXPECT_FALSE(inertia.rotation);
        EXPECT_FALSE(inertia.center_of_mass);
    }
}

TEST(ComputeInertialAttrs, ACapsuleHasTheInertiaOfItsCylinderAndHemispheres) {
    const MeshModelSet none;
    const float r = 0.1f, h = 0.2f;
    const Geometry capsule = placed(shape(ShapeType::Capsule, {r, h, 0}), {0.3f, -0.2f, 0.1f},
                                    Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized())));
    const RigidBodyInertia computed = compute_inertial_attrs({}, std::span(&capsule, 1), kUpZ, none);
    // Circle area times the straight length 0.4 plus 4/3 r for the two caps, about 16.755 at
    // density 1000.
    EXPECT_NEAR(computed.mass, 1000.0f * kPi * r * r * (2 * h + 4.0f / 3.0f * r), 1e-3f);
    const Integrated reference =
        integrate([&](const Eigen::Vector3d& p) { return in_capsule(p, r, h); }, Eigen::Vector3d(r, r, h + r), capsule,
                  1000.0, 200);
    expect_matches(computed, reference, 0.01);
}

TEST(ComputeInertialAttrs, OffsetGeometriesCombineByTheParallelAxisRule) {
    const MeshModelSet none;
    const Eigen::Quaternionf tilt(Eigen::AngleAxisf(0.5f, Eigen::Vector3f(0, 1, 1).normalized()));
    // Tilts and offsets make the off-diagonal terms and the shifts count, which a centred, aligned
    // solid would not show.
    const std::vector<Geometry> geometries{
        placed(shape(ShapeType::Box, {0.1f, 0.2f, 0.05f}, 500.0f), {0.5f, 0.0f, 0.0f}, tilt),
        placed(shape(ShapeType::Sphere, {0.15f, 0, 0}, 2000.0f), {0.0f, 0.6f, -0.1f}, Eigen::Quaternionf::Identity()),
        placed(shape(ShapeType::Cylinder, {0.08f, 0.2f, 0}), {-0.4f, 0.0f, 0.3f}, tilt.conjugate()),
        placed(shape(ShapeType::Capsule, {0.05f, 0.1f, 0}), {0.0f, -0.5f, 0.5f}, tilt),
        placed(shape(ShapeType::Ellipsoid, {0.1f, 0.15f, 0.2f}, 800.0f), {0.0f, 0.0f, -0.6f}, tilt),
    };
    // The half boxes and densities repeat those of the geometries above and must change with them.
    // The capsule's z half is 0.15, its straight half of 0.1 plus the radius.
    Integrated reference;
    reference.add(integrate([](const Eigen::Vector3d& p) { return (p.array().abs() <= Eigen::Array3d(0.1, 0.2, 0.05)).all(); },
                            {0.1, 0.2, 0.05}, geometries[0], 500.0));
    reference.add(integrate([](const Eigen::Vector3d& p) { return p.squaredNorm() <= 0.15 * 0.15; },
                            {0.15, 0.15, 0.15}, geometries[1], 2000.0));
    reference.add(integrate([](const Eigen::Vector3d& p) { return in_cylinder(p, 0.08, 0.2); }, {0.08, 0.08, 0.2},
                            geometries[2], 1000.0));
    reference.add(integrate([](const Eigen::Vector3d& p) { return in_capsule(p, 0.05, 0.1); }, {0.05, 0.05, 0.15},
                            geometries[3], 1000.0));
    reference.add(integrate(
        [](const Eigen::Vector3d& p) { return (p.array() / Eigen::Array3d(0.1, 0.15, 0.2)).square().sum() <= 1.0; },
        {0.1, 0.15, 0.2}, geometries[4], 800.0));
    expect_matches(compute_inertial_attrs({}, geometries, kUpZ, none), reference, 0.01);
}

TEST(ComputeInertialAttrs, AuthoredLinkComponentsReplaceTheCombinedOnes) {
    const MeshModelSet none;
    const Geometry box = shape(ShapeType::Box, {0.5f, 1.0f, 2.0f}, 1.0f / 8.0f);  // unit mass
    Inertia link;
    link.mass = 2.0f;
    link.pos = Eigen::Vector3f(0, 0, 1);
    RigidBodyInertia computed = compute_inertial_attrs(link, std::span(&box, 1), kUpZ, none);
    EXPECT_FLOAT_EQ(computed.mass, 2.0f);
    EXPECT_TRUE(computed.first_moment.isApprox(Eigen::Vector3f(0, 0, 2)));
    // The box's unit-mass moments stay; the parallel-axis term follows the new mass and centre.
    EXPECT_NEAR(computed.rotational.xx(), 20.0f / 12 + 2.0f, 1e-5f);
    // The new centre lies along z, so zz takes no parallel-axis term, while xx goes from 1.667 to
    // 1.667 + 2 * 1 * 1 = 3.667.
    EXPECT_NEAR(computed.rotational.zz(), 5.0f / 12, 1e-5f);

    // An orientation without moments turns the combined principal axes.
    Inertia turned;
    turned.orientation = Eigen::Quaternionf(Eigen::AngleAxisf(kPi / 2, Eigen::Vector3f::UnitX()));
    computed = compute_inertial_attrs(turned, std::span(&box, 1), kUpZ, none);
    // A quarter turn about x swaps the y and z moments, 17/12 and 5/12.
    EXPECT_NEAR(computed.rotational.yy(), 5.0f / 12, 1e-5f);
    EXPECT_NEAR(computed.rotational.zz(), 17.0f / 12, 1e-5f);

    // Mass, centre and moments together ignore the geometries.
    Inertia whole;
    whole.mass = 3.0f;
    whole.pos = Eigen::Vector3f(1, 0, 0);
    whole.diag_inertia = Eigen::Vector3f(1, 2, 2.5f);
    computed = compute_inertial_attrs(whole, std::span(&box, 1), kUpZ, none);
    EXPECT_FLOAT_EQ(computed.mass, 3.0f);
    // The offset of 1 along x adds 3 * 1 * 1 to the other two axes, 2 to 5 and 2.5 to 5.5, and
    // leaves x at 1.
    EXPECT_NEAR(computed.rotational.xx(), 1.0f, 1e-6f);
    EXPECT_NEAR(computed.rotational.yy(), 5.0f, 1e-6f);
    EXPECT_NEAR(computed.rotational.zz(), 5.5f, 1e-6f);
}

TEST(ComputeInertialAttrs, LinksWithoutContributionsAreMasslessOrRefused) {
    const MeshModelSet none;
    EXPECT_EQ(compute_inertial_attrs({}, {}, kUpZ, none), RigidBodyInertia::zero());
    Geometry weightless = shape(ShapeType::Sphere, {0.1f, 0, 0});
    // An authored mass of zero is accepted and the geometry adds nothing. The plane in the failure
    // cases differs: its mass works out as zero and is refused.
    weightless.inertial.mass = 0.0f;
    EXPECT_EQ(compute_inertial_attrs({}, std::span(&weightless, 1), kUpZ, none), RigidBodyInertia::zero());
    // With no geometry to supply moments they stay zero, and a link with mass needs positive ones.
    Inertia mass_only;
    mass_only.mass = 2.0f;
    EXPECT_EQ(failure_of([&] { compute_inertial_attrs(mass_only, {}, kUpZ, none); }),
              "non-positive principal inertia [[0.0, 0.0, 0.0]]");
}

TEST(ComputeInertialAttrs, FailuresNameTheGeometryAndTheRule) {
    const MeshModelSet none;
    auto named = [](Geometry geometry, std::optional<std::string> name) {
        geometry.name = std::move(name);
        return geometry;
    };
    // Density 0 gives no mass, while the authored position below asks for a positive one. foot is
    // passed second, hence index 1 in the text.
    Geometry foot = named(shape(ShapeType::Box, {0.1f, 0.1f, 0.1f}, 0.0f), "foot");
    foot.inertial.pos = Eigen::Vector3f::Zero();
    Geometry nan_mass = shape(ShapeType::Sphere, {0.1f, 0, 0});
    nan_mass.inertial.mass = std::numeric_limits<float>::quiet_NaN();
    Geometry zero_quaternion = named(shape(ShapeType::Sphere, {0.1f, 0, 0}), "q");
    zero_quaternion.inertial.orientation = Eigen::Quaternionf(0, 0, 0, 0);
    const Geometry flat_sphere = named(shape(ShapeType::Sphere, {0.0f, 0, 0}), "ball");
    // A plane has no volume, so its mass is zero even at the default density.
    const Geometry plane = shape(ShapeType::Plane, {1, 1, 0});
    Geometry bad_density = shape(ShapeType::Sphere, {0.1f, 0, 0}, -1.0f);

    Inertia negative_definite;
    negative_definite.mass = 1.0f;
    negative_definite.pos = Eigen::Vector3f::Zero();
    negative_definite.diag_inertia = Eigen::Vector3f(-1, -1, -1);
    // Copied from the link above and then given valid moments, so that the zero quaternion is the
    // remaining fault.
    Inertia bad_orientation = negative_definite;
    bad_orientation.diag_inertia = Eigen::Vector3f(1, 1, 1);
    bad_orientation.orientation = Eigen::Quaternionf(0, 0, 0, 0);

    // The lambdas refer to the locals above, which still exist when the loop below runs them.
    // Failures of a geometry start with its index and name; failures of the link itself have no
    // such prefix.
    const std::vector<std::pair<std::function<void()>, std::string>> cases{
        {[&] { compute_inertial_attrs({}, std::vector{shape(ShapeType::Sphere, {0.1f, 0, 0}), foot}, kUpZ, none); },
         "Geometry index 1 (\"foot\"): authored Geometry inertia requires positive mass"},
        {[&] { compute_inertial_attrs({}, std::span(&nan_mass, 1), kUpZ, none); },
         "Geometry index 0 (\"<unnamed>\"): mass must be finite"},
        {[&] { compute_inertial_attrs({}, std::span(&zero_quaternion, 1), kUpZ, none); },
         "Geometry index 0 (\"q\"): principal orientation must be a valid unit quaternion"},
        {[&] { compute_inertial_attrs({}, std::span(&flat_sphere, 1), kUpZ, none); },
         "Geometry index 0 (\"ball\"): assertion failed: radius > 0.0"},
        {[&] { compute_inertial_attrs({}, std::span(&plane, 1), kUpZ, none); },
         "Geometry index 0 (\"<unnamed>\"): non-positive mass 0"},
        {[&] { compute_inertial_attrs({}, std::span(&bad_density, 1), kUpZ, none); },
         "Geometry index 0 (\"<unnamed>\"): Geometry density must be non-negative"},
        {[&] { compute_inertial_attrs(negative_definite, {}, kUpZ, none); },
         "non-positive principal inertia [[-1.0, -1.0, -1.0]]"},
        {[&] { compute_inertial_attrs(bad_orientation, {}, kUpZ, none); },
         "principal orientation must be a valid unit quaternion"},
    };
    for (const auto& [run, text] : cases) EXPECT_EQ(failure_of(run), text);
}

TEST(ValidateResolvedInertia, ChecksInOrderWithTheFixedTexts) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto resolved = [](float mass, Eigen::Vector3f moments, std::optional<Eigen::Quaternionf> q = std::nullopt,
                       Eigen::Vector3f center = Eigen::Vector3f::Zero()) {
        // The struct starts with the rotation; the lambda reorders the arguments so that rows can
        // leave out the rotation and the centre.
        return ResolvedInertia{q, mass, center, moments};
    };
    const Eigen::Vector3f ok(1, 1, 1);
    // rule falls back to positive, so rows that name non_negative are the ones where zero moments
    // are allowed.
    struct Case {
        ResolvedInertia inertia;
        bool allow_zero;
        std::string text;
        Moments rule = Moments::positive;
    };
    // A + B = C (1 - 1e-7): rounding in a file's seventh digit, within the
    // tolerance of 1e-6 of the largest moment; 1e-5 is beyond it.
    const float rounded = 2.0f / (1.0f - 1e-7f);
    const float beyond = 2.0f / (1.0f - 1e-5f);
    // A negative mass fails even where zero is allowed. A quaternion norm of 1.000002 fails and
    // 1.0000005 passes, so the limit lies between them. The triangle rule accepts equality, as in
    // {1, 1, 2}, but 2.0001 exceeds 1 + 1 by 1e-4, far over the tolerance of about 2e-6.
    // non_negative accepts zeros but not -1e-9, and it keeps the triangle rule: 0 + 1 is less than
    // 2.5.
    const Case cases[] = {
        {resolved(nan, ok), true, "mass must be finite"},
        {resolved(-1.5f, ok), true, "non-positive mass -1.5"},
        {resolved(0.0f, ok), false, "non-positive mass 0"},
        {resolved(1.0f, ok, std::nullopt, {0, inf, 0}), true, "center of mass must be finite"},
        {resolved(1.0f, ok, Eigen::Quaternionf(nan, 0, 0, 0)), true, "principal orientation must be finite"},
        {resolved(1.0f, ok, Eigen::Quaternionf(1.000002f, 0, 0, 0)), true,
         "principal orientation must be a valid unit quaternion"},
        {resolved(1.0f, ok, Eigen::Quaternionf(1.0000005f, 0, 0, 0)), true, "no failure"},
        {resolved(1.0f, {1, inf, 1}), true, "principal moments must be finite"},
        {resolved(1.0f, Eigen::Vector3f::Zero()), true, "non-positive principal inertia [[0.0, 0.0, 0.0]]"},
        {resolved(0.0f, Eigen::Vector3f::Zero()), true, "no failure"},
        {resolved(1.0f, {0.0f, 1.5f, 2.0f}), true, "non-positive principal inertia [[0.0, 1.5, 2.0]]"},
        {resolved(1.0f, {1, 1, 2}), true, "no failure"},
        {resolved(1.0f, {1, 1, 2.0001f}), true, "principal moments must satisfy triangle inequalities: [[1.0, 1.0, 2.0001]]"},
        {resolved(1.0f, {2.0001f, 1, 1}), true, "principal moments must satisfy triangle inequalities: [[2.0001, 1.0, 1.0]]"},
        {resolved(1.0f, {1, rounded, 1}), true, "no failure"},
        {resolved(1.0f, {beyond, 1, 1}), true, "principal moments must satisfy triangle inequalities: [[2.00002, 1.0, 1.0]]"},
        // A point mass and a rod, judged later by the axes their joints turn about.
        {resolved(1.0f, Eigen::Vector3f::Zero()), true, "no failure", Moments::non_negative},
        {resolved(1.0f, {1.2e-4f, 1.2e-4f, 0.0f}), true, "no failure", Moments::non_negative},
        {resolved(1.0f, {1.2e-4f, 1.2e-4f, 0.0f}), true, "non-positive principal inertia [[0.00012, 0.00012, 0.0]]"},
        {resolved(1.0f, {-1e-9f, 1, 1}), true, "non-positive principal inertia [[-1e-9, 1.0, 1.0]]", Moments::non_negative},
        {resolved(1.0f, {0, 1, 2.5f}), true, "principal moments must satisfy triangle inequalities: [[0.0, 1.0, 2.5]]",
         Moments::non_negative},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure_of([&] { validate_resolved_inertia(c.inertia, c.allow_zero, c.rule); }), c.text);
    }
}

TEST(ComputeInertialAttrs, MeshesUseTheirOwnVolumeOrTheFallback) {
    MeshModelSet set;
    testing_meshes::add_source(set, "cube", {testing_meshes::box_mesh({-1, -1, -1}, {1, 1, 1})});
    tarquen_scene_descriptor::assets::MeshTransform raised;
    raised.position = Eigen::Vector3f(0, 0, 1);
    testing_meshes::add_source(set, "sheet", {testing_meshes::flat_mesh()}, raised);

    Geometry cube = shape(ShapeType::Mesh, {}, 10.0f);
    cube.mesh = "cube";
    // The scale shrinks the cube from side 2 to side 1. Volume 1 at density 10 gives mass 10 and
    // moments of 10 * (1 + 1) / 12.
    cube.mesh_scale = Eigen::Vector3f(0.5f, 0.5f, 0.5f);
    RigidBodyInertia computed = compute_inertial_attrs({}, std::span(&cube, 1), kUpZ, set);
    EXPECT_NEAR(computed.mass, 10.0f, 1e-5f);
    EXPECT_NEAR(computed.rotational.xx(), 10.0f * 2.0f / 12.0f, 1e-4f);

    // A flat mesh weighs one unit and takes the fallback moments, placed by
    // its source's transform: its reference point (0, 0, 1) is the
    // geometry's origin, so the sheet lies one below it.
    Geometry sheet = shape(ShapeType::Mesh, {}, 1000.0f);
    sheet.mesh = "sheet";
    computed = compute_inertial_attrs({}, std::span(&sheet, 1), kUpZ, set);
    EXPECT_FLOAT_EQ(computed.mass, 1.0f);
    EXPECT_TRUE(computed.first_moment.isApprox(Eigen::Vector3f(0, 0, -1)));
    // The fallback moment is 0.004; the centre at z = -1 adds 1 * 1 * 1 to xx and nothing to zz.
    EXPECT_NEAR(computed.rotational.xx(), 1.004f, 1e-6f);
    EXPECT_NEAR(computed.rotational.zz(), 0.004f, 1e-6f);

    // Copied from sheet so that the asset name alone is wrong.
    Geometry missing = sheet;
    missing.mesh = "nowhere";
    EXPECT_EQ(failure_of([&] { compute_inertial_attrs({}, std::span(&missing, 1), kUpZ, set); }),
              "Geometry index 0 (\"<unnamed>\"): mesh asset not found");
}

TEST(ComputeDiagonalInertia, RecoversThePrincipalMomentsAndAxes) {
    const Eigen::Matrix3f r = Eigen::AngleAxisf(0.4f, Eigen::Vector3f(1, -1, 2).normalized()).toRotationMatrix();
    // Known moments 1, 2 and 3 turned by r. The tensor is symmetric, so the call below passes just
    // its upper triangle, row by row.
    const Eigen::Matrix3f tensor = r * Eigen::Vector3f(1, 2, 3).asDiagonal() * r.transpose();
    const auto [moments, rotation] = compute_diagonal_inertia(
        {tensor(0, 0), tensor(0, 1), tensor(0, 2), tensor(1, 1), tensor(1, 2), tensor(2, 2)});
    // Moments may come back in another order and axes with other signs, so the parts are
    // multiplied together again and compared with the tensor. The sum of 6 holds in any order.
    const Eigen::Matrix3f back = rotation.toRotationMatrix() * moments.asDiagonal() * rotation.toRotationMatrix().transpose();
    EXPECT_TRUE(back.isApprox(tensor, 1e-5f));
    EXPECT_NEAR(moments.sum(), 6.0f, 1e-5f);
}

}  // namespace
