// A block let go from a small tilt on one bottom edge rocks from edge
// to edge. An impact on the plane that neither bounces nor slips turns the
// pivot to the other edge and keeps the angular momentum about it, which
// leaves the angular speed times (I + m·R²·cos 2α)/(I + m·R²) (I the moment
// about the centre, R the centre's distance from an edge, α the angle between
// the block's upright axis and that line): 1 − (3/2)·sin²α for a solid block.
// A contact that means not to bounce loses at least that much at every
// impact.

#include "test_support/contact_fixture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace contact_test {
namespace {

constexpr float kG = 9.81f;
constexpr float kMass = 1.0f;

struct RockCase {
    std::string name;
    /// The block's half extents; it rocks about y.
    Eigen::Vector3f half;
    /// Its moments of inertia over a solid block's: above 1 its mass lies
    /// further out than its box, as in a robot base whose links reach past
    /// its hull, and each impact loses less.
    float spread;
    PhysMaterial material;
    Solver solver;
    float dt;
};

void PrintTo(const RockCase& c, std::ostream* os) { *os << c.name; }

/// A contact that neither bounces nor slips at the block's impacts.
PhysMaterial hard_material() {
    PhysMaterial m;
    m.friction = {1.0f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// A robot file's default contact: the impedance of the scene file's
/// defaults, critically damped, with friction 1.
PhysMaterial impedance_material() {
    PhysMaterial m = hard_material();
    m.contact_model = ConstraintForceModel{
        ConstraintForceModel::Impedance{{{2500.0f, 100.0f}, {0.9f, 0.95f, 0.001f, 0.5f, 2.0f}}}};
    m.force_mix = 1.0f;
    return m;
}

/// How much more of the speed than the closed form an impact may keep. A
/// 10 ms step keeps up to 0.04 more whatever the contact model (`Hard` as
/// much as the impedance), a 2 ms step no more than 0.005; an impedance of a
/// tenth of the damping keeps up to 0.49 more.
constexpr float kStepExcess = 0.06f;

class RockingBlock : public ::testing::TestWithParam<RockCase> {};

// Between impacts the block turns on one edge and keeps its energy; the
// speed kept at an impact is the root of the ratio of the energies of the
// swings before and after it.
TEST_P(RockingBlock, KeepsNoMoreSpeedAtAnImpactThanARigidInelasticImpact) {
    const RockCase& c = GetParam();
    const float b = c.half.x(), h = c.half.z();
    const float radius = std::hypot(b, h), alpha = std::atan2(b, h);
    const float tilt = 0.6f * alpha;
    const Eigen::Vector3f moments = c.spread * box_inertia(kMass, c.half).rotational.to_matrix().diagonal();
    const float about_edge = moments.y() + kMass * radius * radius;
    const float kept = (about_edge - 2.0f * kMass * b * b) / about_edge;

    // Tilted about y onto its +x bottom edge, which touches the plane.
    const Eigen::Quaternionf turn(Eigen::AngleAxisf(tilt, Eigen::Vector3f::UnitY()));
    const auto body = scene::free_body(scene::massive(
        scene::with_geom(scene::at(scene::link("block"), {0.0f, 0.0f, radius * std::cos(alpha - tilt)}, turn),
                         with_material(box_geom(c.half), c.material)),
        kMass, moments));
    scene::tsd::World w = contact_world({body}, c.solver, c.dt);
    w.simulate_option.override_contact_margin = 0.0f;
    w.hierarchy.geoms.push_back(with_material(plane_geom(), c.material));
    CompiledWorld world(scene::compile_world(std::move(w), contact_plugins()), c.solver.backend);
    const std::uint64_t block = world.low_link("block");
    world.forward();

    const auto tilt_of = [&] {
        const Eigen::Matrix3f& r =
            world.world.state.components.get<rc::data::kinematics::GlobalTransforms>().transforms.at(block).rotation;
        return std::atan2(r(2, 0), r(2, 2));
    };
    ASSERT_NEAR(tilt_of(), tilt, 1e-4f);

    // The block's energy above its upright rest (kinetic and potential, the
    // contacts' springs not counted) at each swing's largest tilt, a swing
    // ending where the tilt changes sign.
    const auto& joints = world.model.components().get<rc::model::scene::LowPhyScene>().joints.joints;
    const std::uint64_t spin = joints.at(block - 1).dof_vel_index;
    const auto energy = [&] {
        Eigen::Vector3f w;
        for (int k = 0; k < 3; ++k) w[k] = world.dofs().vel.at(spin + k);
        return 0.5f * kMass * world.velocity(block).squaredNorm() + 0.5f * w.dot(moments.cwiseProduct(w)) +
               kMass * kG * (world.position(block).z() - h);
    };
    std::vector<float> swings;
    float largest = tilt, last = tilt, at_largest = energy();
    const int steps = int(std::lround(3.0f / c.dt));
    for (int n = 0; n < steps && swings.size() < 4; ++n) {
        world.step();
        const float now = tilt_of();
        if (now * last < 0.0f) {
            swings.push_back(at_largest);
            largest = 0.0f;
        }
        if (std::abs(now) > largest) {
            largest = std::abs(now);
            at_largest = energy();
        }
        last = now;
    }
    ASSERT_EQ(swings.size(), 4u) << "the block stopped rocking";
    std::printf("%s: closed form %.3f, kept", c.name.c_str(), double(kept));
    for (std::size_t i = 1; i < swings.size(); ++i) std::printf(" %.3f", double(std::sqrt(swings[i] / swings[i - 1])));
    std::printf("\n");
    for (std::size_t i = 1; i < swings.size(); ++i) {
        EXPECT_LE(std::sqrt(swings[i] / swings[i - 1]), kept + kStepExcess) << "impact " << i;
    }
}

std::vector<RockCase> rock_cases() {
    std::vector<RockCase> out;
    // 0.85, 0.7 and 0.925 of the speed kept.
    const struct {
        std::string name;
        Eigen::Vector3f half;
        float spread;
    } blocks[] = {{"slender", {0.1f, 0.1f, 0.3f}, 1.0f},
                  {"squat", {0.15f, 0.1f, 0.3f}, 1.0f},
                  {"spread", {0.1f, 0.1f, 0.3f}, 5.0f}};
    for (const auto& [shape, half, spread] : blocks) {
        for (const Solver& s : all_solvers()) {
            for (const float dt : {0.01f, 0.002f}) {
                const std::string step = dt > 0.005f ? "10ms" : "2ms";
                out.push_back({shape + "_hard_" + s.name + "_" + step, half, spread, hard_material(), s, dt});
                out.push_back({shape + "_impedance_" + s.name + "_" + step, half, spread, impedance_material(), s, dt});
            }
        }
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Contacts, RockingBlock, ::testing::ValuesIn(rock_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace contact_test
