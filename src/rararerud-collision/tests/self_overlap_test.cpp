// Two light links of one articulation that overlap at the start are pushed
// apart at a bounded rate under every contact force model and time step: a
// leg hinged just beside a body it overlaps, its contact points a few
// millimetres from the hinge's axis (where a row's own effective mass J M⁻¹ Jᵀ
// almost vanishes), as robot files have them at their zero pose. Held there,
// links that overlap at their reference pose press apart with at most the
// lighter one's weight; folded into the same overlap from a reference pose
// where they are apart, they press as two bodies do.

#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/collider.hpp"
#include "rararerud_core/model/joint.hpp"
#include "rararerud_core/model/scene.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace contact_test {
namespace {

using namespace rararerud_hl::testing;

// A 1 kg body, a 50 g hip on a hinge about x at its +x face, and a 150 g leg
// (3 × 3 × 15 cm) on a hinge about y at the hip, its top 2 mm below that
// axis. The leg's −x face lies `overlap` inside the body's +x face, so the
// contact normal is x and its points sit 2 to 20 mm from the leg's axis:
// turning the leg about y is what separates the two. `held`: both hinges are
// held at 0 by their limits, the body is as tall as the leg and the leg's
// mass sits just below its knee, so that, as at go2's thighs, the links'
// centres barely part along the normal while the leg's lower contact points
// would. `swing`: the leg's reference pose is turned by this about the knee's
// axis, and a held knee is held at −`swing`, where it overlaps as at 0.
constexpr float kBodyHalfX = 0.1f;
constexpr float kLegHalf = 0.015f;
constexpr float kLegTop = -0.002f;
constexpr float kLegHalfLength = 0.075f;
/// The held leg's centre of mass, just below its knee.
const Eigen::Vector3f kHeldLegCentre(0.0f, 0.0f, -0.01f);

tsd::World overlapping_leg(float overlap, const PhysMaterial& material, float dt, bool held = false,
                           float swing = 0.0f) {
    const auto solid = [](float m, const Eigen::Vector3f& half) {
        const Eigen::Vector3f s = 4.0f * half.cwiseProduct(half);
        return Eigen::Vector3f(m / 12.0f * Eigen::Vector3f(s.y() + s.z(), s.x() + s.z(), s.x() + s.y()));
    };
    const Eigen::Vector3f body_half(kBodyHalfX, 0.05f, held ? kLegHalfLength : 0.02f);
    const Eigen::Vector3f leg_half(kLegHalf, kLegHalf, kLegHalfLength);
    const Eigen::Vector3f leg_centre(0.0f, 0.0f, kLegTop - leg_half.z());
    auto leg = with_joint(at(link("leg"), Eigen::Vector3f::Zero(),
                             Eigen::Quaternionf(Eigen::AngleAxisf(swing, Eigen::Vector3f::UnitY()))),
                          "knee", JointType::Revolute, Eigen::Vector3f::UnitY());
    if (held) leg.joints.back().pos_limit = {-swing, -swing};
    leg = massive(with_geom(leg, with_material(geom(ShapeType::Box, {leg_half.x(), leg_half.y(), leg_half.z()},
                                                    leg_centre, "leg_box"),
                                               material)),
                  0.15f, solid(0.15f, leg_half), held ? kHeldLegCentre : leg_centre);
    auto hip = with_joint(at(link("hip", {std::move(leg)}), Eigen::Vector3f(kBodyHalfX + kLegHalf - overlap, 0, 0)),
                          "hip", JointType::Revolute, Eigen::Vector3f::UnitX());
    if (held) hip.joints.back().pos_limit = {0.0f, 0.0f};
    hip = massive(std::move(hip), 0.05f, Eigen::Vector3f::Constant(1e-5f));
    auto base = massive(with_geom(link("body", {std::move(hip)}),
                                  with_material(geom(ShapeType::Box, {body_half.x(), body_half.y(), body_half.z()},
                                                     Eigen::Vector3f::Zero(), "body_box"),
                                                material)),
                        1.0f, solid(1.0f, body_half));
    tsd::World world = world_of({free_body(std::move(base))});
    world.simulate_option.timestep = dt;
    world.simulate_option.disable_gravity = true;
    return world;
}

PhysMaterial with_model(ConstraintForceModel model) {
    PhysMaterial m;
    m.contact_model = std::move(model);
    m.force_mix = 1.0f;
    m.friction = {1.0f, 0.0f, 0.0f};
    m.condim = 3;
    return m;
}

/// The leg's inertia about its centre of mass, about y (3 × 3 × 15 cm, 150 g).
constexpr float kLegInertia = 0.15f / 12.0f * (0.03f * 0.03f + 0.15f * 0.15f);
/// A box pair touches in at most four points.
constexpr float kContacts = 4.0f;
/// The deepest error a normal row corrects.
constexpr float kDeepestCorrected = 0.005f;

struct ModelCase {
    const char* name;
    PhysMaterial material;
    /// The largest joint speed allowed at an overlap.
    float (*bound)(float overlap);
};

/// The scene files' default impedance, the same spring without it and `Hard`
/// contacts: their push-out is sized to the links' masses, whatever the lever
/// of a point.
float scene_model_bound(float) { return 20.0f; }

/// A force spring of 2·10⁴ N/m can give the leg no more than the energy it
/// stores: four springs compressed by the overlap and the margin (at most by
/// the deepest corrected error) turning the leg about its centre of mass.
float force_spring_bound(float overlap) {
    const float compressed = std::min(overlap + kMargin, kDeepestCorrected);
    return std::sqrt(kContacts * 2e4f * compressed * compressed / kLegInertia);
}

std::vector<ModelCase> models() {
    return {{"impedance",
             with_model(ConstraintForceModel{ConstraintForceModel::Impedance{
                 {{2500.0f, 100.0f}, {0.9f, 0.95f, 0.001f, 0.5f, 2.0f}}}}),
             scene_model_bound},
            {"acceleration_spring",
             with_model(ConstraintForceModel{ConstraintForceModel::AccelerationSpring{{2500.0f, 100.0f}}}),
             scene_model_bound},
            {"hard",
             with_model(ConstraintForceModel{
                 ConstraintForceModel::Hard{0.0f, rararerud_core::model::collider::kDefaultContactErp}}),
             scene_model_bound},
            {"force_spring", with_model(ConstraintForceModel{ConstraintForceModel::ForceSpring{{2e4f, 400.0f}}}),
             force_spring_bound}};
}

/// The deepest overlap of the two boxes (0 when apart), from the contacts
/// the collision stage found: a record's depth is the surfaces' separation
/// minus the contact margin.
float deepest_overlap(const CompiledWorld& w) {
    float deepest = 0.0f;
    for (const auto& c : contacts(w).contacts) deepest = std::max(deepest, -(c.depth + kMargin));
    return deepest;
}

struct Overlapping {
    float fastest_joint = 0.0f;
    float push_out_speed = 0.0f;
    float overlap_left = 0.0f;
};

/// One second of the overlapping leg: the largest joint speed, the fastest
/// rate at which the overlap shrank, and the overlap at the end.
Overlapping run(float overlap, const PhysMaterial& material, float dt) {
    CompiledWorld w(compile_world(overlapping_leg(overlap, material, dt), contact_plugins()));
    const auto& joints = w.model.components().get<rararerud_core::model::scene::LowPhyScene>().joints.joints;
    std::vector<std::uint64_t> dofs;
    for (const auto& j : joints) {
        if (j.kind == rararerud_core::model::joint::kHinge) dofs.push_back(j.dof_vel_index);
    }
    Overlapping out;
    w.step();
    float before = deepest_overlap(w);
    const int steps = int(std::lround(1.0f / dt));
    for (int n = 0; n < steps; ++n) {
        w.step();
        for (const std::uint64_t d : dofs) out.fastest_joint = std::max(out.fastest_joint, std::abs(w.dofs().vel.at(d)));
        const float now = deepest_overlap(w);
        out.push_out_speed = std::max(out.push_out_speed, (before - now) / dt);
        before = now;
    }
    out.overlap_left = before;
    return out;
}

TEST(SelfOverlap, TwoLightLinksOfOneArticulationSeparateAtABoundedJointSpeed) {
    for (const ModelCase& model : models()) {
        for (const float dt : {0.01f, 0.005f, 0.002f}) {
            for (const float overlap : {0.001f, 0.0035f, 0.01f}) {
                SCOPED_TRACE(std::string(model.name) + " dt " + std::to_string(dt) + " overlap " +
                             std::to_string(overlap));
                const Overlapping r = run(overlap, model.material, dt);
                std::printf("%s dt %g overlap %g mm: largest joint speed %.3g rad/s, push-out %.3g m/s, left %.3g mm\n",
                            model.name, double(dt), double(overlap * 1e3f), double(r.fastest_joint),
                            double(r.push_out_speed), double(r.overlap_left * 1e3f));
                EXPECT_LT(r.fastest_joint, model.bound(overlap));
                EXPECT_LT(r.overlap_left, overlap) << "the overlap shrinks";
            }
        }
    }
}

// The leg held where it overlaps: its rows press the two links apart with at
// most the weight of the lighter one (the leg) each, whatever the overlap.
// Uncut, a soft row held still presses with its push-out over its softness
// (4 to 105 N here), and go2 standing on such an overlap kept a kilonewton
// pressed in its legs.
TEST(SelfOverlap, AnOverlapTheJointsCannotPartPressesWithAtMostTheLighterLinksWeight) {
    constexpr float kLegWeight = 0.15f * 9.80665f;

    for (const ModelCase& model : models()) {
        // Only the soft rows sized to effective mass press by their softness.
        if (std::string(model.name) == "hard" || std::string(model.name) == "force_spring") continue;
        for (const float dt : {0.01f, 0.002f}) {
            for (const float overlap : {0.001f, 0.01f}) {
                SCOPED_TRACE(std::string(model.name) + " dt " + std::to_string(dt) + " overlap " +
                             std::to_string(overlap));
                CompiledWorld w(
                    compile_world(overlapping_leg(overlap, model.material, dt, true), contact_plugins()));
                const int steps = int(std::lround(1.0f / dt));
                for (int n = 0; n < steps; ++n) w.step();
                const float pressed = total_force(w).norm();
                std::printf("%s dt %g overlap %g mm: held with %.3g N, %.3g mm left\n", model.name, double(dt),
                            double(overlap * 1e3f), double(pressed), double(deepest_overlap(w) * 1e3f));
                ASSERT_FALSE(contacts(w).contacts.empty()) << "the links still overlap";
                EXPECT_LT(pressed, kContacts * kLegWeight * 1.01f);
            }
        }
    }
}

// The held leg of the test above, with the scene files' impedance, its knee
// held where it overlaps the body by 1 mm, and its reference pose
// overlapping there too or turned 0.6 rad away (2.75 mm clear of the body):
// only the first is an overlap made by the meshes, pressed out with at most
// the leg's weight per point (2.7 N in all); the second is a body folded
// onto itself, pressed out by the full spring (50 N).
TEST(SelfOverlap, OnlyLinksOverlappingAtTheirReferencePoseAreHeldAtTheLighterLinksWeight) {
    constexpr float kLegWeight = 0.15f * 9.80665f;
    constexpr float kOverlap = 0.001f;
    constexpr float kDt = 0.002f;
    struct Case {
        const char* name;
        float swing;
        bool held_at_weight;
    };
    const Case cases[] = {{"overlapping at the reference pose", 0.0f, true},
                          {"folded from a reference pose apart", -0.6f, false}};
    const ModelCase impedance = models().front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompiledWorld w(
            compile_world(overlapping_leg(kOverlap, impedance.material, kDt, true, c.swing), contact_plugins()));
        const auto& scene = w.model.components().get<rararerud_core::model::scene::LowPhyScene>();
        const auto& overlaps = w.model.components().get<rcol::low::model::ReferenceOverlaps>();
        EXPECT_EQ(overlaps.contains(rc::utils::OrderedPair::from({w.collider("body_box"), w.collider("leg_box")})),
                  c.held_at_weight);
        w.dofs().pos.at(scene.joints.joints.back().dof_pos_index) = -c.swing;
        for (int n = 0; n < int(std::lround(1.0f / kDt)); ++n) w.step();
        const float pressed = total_force(w).norm();
        std::printf("%s: held with %.3g N, %.3g mm left\n", c.name, double(pressed), double(deepest_overlap(w) * 1e3f));
        ASSERT_FALSE(contacts(w).contacts.empty()) << "the links still overlap";
        if (c.held_at_weight) {
            EXPECT_LT(pressed, kContacts * kLegWeight * 1.01f);
        } else {
            EXPECT_GT(pressed, 4.0f * kContacts * kLegWeight);
        }
    }
}

}  // namespace
}  // namespace contact_test
