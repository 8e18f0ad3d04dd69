// Contact queries on a box resting on a floor plane, compiled from a scene
// world: who touches whom, and the net contact wrench of each requested
// link against the box's weight.

#include "test_support/contact_fixture.hpp"

#include "rararerud_collision/compile.hpp"
#include "rararerud_collision/ext.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_collision/low/report.hpp"

#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_core/data/kinematics.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace {

using namespace rararerud_hl::testing;
namespace rcol = rararerud_collision;
using rararerud_collision::ext::ContactQuery;
using rararerud_collision::ext::fill_link_net_contact_wrenches;
using rararerud_hl::model::viewer::SceneTreeViewer;

constexpr float kMass = 2.0f;
const Eigen::Vector3f kHalf(0.2f, 0.15f, 0.1f);
/// The box's centre of mass in its own frame, off its centre but over its base.
const Eigen::Vector3f kCentreOfMass(0.05f, -0.03f, 0.0f);
constexpr float kWeight = kMass * 9.81f;
constexpr float kBallMass = 1.0f;
using contact_test::kMargin;

/// A stiff, well damped contact spring with friction 0.8, held within the margin.
tsd::multibody::geom::Geometry with_contact(tsd::multibody::geom::Geometry g) { return contact_test::with_contact(std::move(g), 0.8f); }

/// Apparent link 0 the floor (a plane fixed to the world), link 1 the box,
/// link 2 a ball resting on the floor far from the box; geometries likewise.
struct BoxOnFloor {
    static constexpr std::uint64_t floor = 0, box = 1, ball = 2;
    std::unique_ptr<CompiledWorld> world;
    std::unique_ptr<SceneTreeViewer> viewer;

    explicit BoxOnFloor(bool reports) {
        const Eigen::Vector3f s = 4.0f * kHalf.cwiseProduct(kHalf);
        const Eigen::Vector3f box_moments = kMass / 12.0f * Eigen::Vector3f(s.y() + s.z(), s.x() + s.z(), s.x() + s.y());
        auto floor_link = with_geom(link("floor"), with_contact(geom(ShapeType::InfinitePlane, {0, 0, 0})));
        auto box_link = massive(with_geom(at(link("box"), Eigen::Vector3f(0.3f, -0.2f, kHalf.z() + kMargin)),
                                          with_contact(geom(ShapeType::Box, {kHalf.x(), kHalf.y(), kHalf.z()}))),
                                kMass, box_moments, kCentreOfMass);
        auto ball_link = massive(with_geom(at(link("ball"), Eigen::Vector3f(5, 5, 0.2f + kMargin)),
                                           with_contact(geom(ShapeType::Sphere, {0.2f, 0, 0}))),
                                 kBallMass, Eigen::Vector3f::Constant(0.4f * kBallMass * 0.04f));
        tsd::World scene = world_of({body(floor_link), free_body(box_link), free_body(ball_link)});
        scene.simulate_option.constraint_solver_tolerance = 1e-8f;
        auto model = compile_world(std::move(scene), contact_test::contact_plugins());
        auto& contact = model.components_mut().get_mut<rcol::low::model::ContactModel>();
        contact.collider_to_contact = false;
        contact.set_report_flags(reports, reports);
        world = std::make_unique<CompiledWorld>(std::move(model));
        viewer = std::make_unique<SceneTreeViewer>(world->model);
    }

    ContactQuery query() const { return ContactQuery(*viewer, world->world.state); }

    std::vector<float> wrenches(const std::vector<std::uint64_t>& links) const {
        std::vector<float> out(6 * links.size(), -1.0f);
        fill_link_net_contact_wrenches(*viewer, world->world.state, links, out);
        return out;
    }

    Eigen::Vector3f position(std::uint64_t link) const { return viewer->link(link).get_pose(world->world.state).translation; }
};

TEST(ContactQuery, TheBoxAndTheBallTouchTheFloorOnly) {
    BoxOnFloor f(true);
    f.world->step(50);
    const ContactQuery query = f.query();
    EXPECT_EQ(query.num_contacts(), 5u);
    EXPECT_TRUE(query.is_colliding(0, 1));
    EXPECT_TRUE(query.is_colliding(1, 0));
    EXPECT_FALSE(query.is_colliding(1, 2));
    std::unordered_set<std::uint64_t> touching{7};
    query.collect_contacting_geoms(1, touching);
    EXPECT_EQ(touching, (std::unordered_set<std::uint64_t>{0}));
    query.collect_contacting_geoms(0, touching);
    EXPECT_EQ(touching, (std::unordered_set<std::uint64_t>{1, 2}));
}

TEST(ContactQuery, WithTheReportsOffNoContactingGeomsAndZeroWrenches) {
    BoxOnFloor f(false);
    f.world->step(50);
    EXPECT_EQ(f.query().num_contacts(), 5u);
    std::unordered_set<std::uint64_t> touching{7};
    f.query().collect_contacting_geoms(1, touching);
    EXPECT_TRUE(touching.empty());
    EXPECT_EQ(f.wrenches({f.box, f.floor}), std::vector<float>(12, 0.0f));
}

TEST(ContactQuery, WrenchRowsOfTheRestingBoxCarryItsWeightAboutItsCentreOfMass) {
    BoxOnFloor f(true);
    f.world->step(500);
    // The box twice, the ball, the floor (fixed to the world, without mass:
    // its centre is its origin); averaged over steps.
    const std::vector<std::uint64_t> links = {f.box, f.ball, f.box, f.floor};
    std::vector<double> mean(6 * links.size(), 0.0);
    const int steps = 200;
    for (int s = 0; s < steps; ++s) {
        f.world->step();
        const std::vector<float> w = f.wrenches(links);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(w[12 + k], w[k]) << "the box's second row";
        for (std::size_t k = 0; k < w.size(); ++k) mean[k] += w[k] / steps;
    }
    const Eigen::Vector3f centre = f.viewer->link(f.box).get_com_pose(f.world->world.state).translation;
    const Eigen::Vector3f ball_weight(0, 0, kBallMass * 9.81f);
    // The floor pushes the box and the ball up under their centres of mass.
    const Eigen::Vector3f floor_torque =
        -centre.cross(Eigen::Vector3f(0, 0, kWeight)) - f.position(f.ball).cross(ball_weight);
    const std::vector<float> box_row = {0, 0, kWeight, 0, 0, 0};
    const std::vector<float> ball_row = {0, 0, ball_weight.z(), 0, 0, 0};
    const std::vector<float> floor_row = {0, 0, -kWeight - ball_weight.z(), floor_torque.x(), floor_torque.y(), 0};
    const float force_tolerance = 0.005f * kWeight;
    const float torque_tolerance = 0.005f * kWeight * kHalf.x();
    for (int k = 0; k < 6; ++k) {
        const float tolerance = k < 3 ? force_tolerance : torque_tolerance;
        EXPECT_NEAR(mean[k], box_row[k], tolerance) << "box, entry " << k;
        EXPECT_NEAR(mean[6 + k], ball_row[k], tolerance) << "ball, entry " << k;
        EXPECT_NEAR(mean[18 + k], floor_row[k], tolerance) << "floor, entry " << k;
    }
}

/// The lever arms exactly: the four corner contacts of a box resting level,
/// with the shares of its weight that statics gives them, each contact's
/// point on the floor 2 mm below the box's corner (depth 2 mm along the
/// normal); one corner also pulls the box sideways and twists it about the
/// normal.
TEST(ContactQuery, EachSideTakesTheForceAtItsOwnPointAndTheContactTorque) {
    BoxOnFloor f(true);
    f.world->forward();
    auto& state = f.world->world.state.components;
    auto& set = state.get_mut<rcol::low::data::ContactData>().set;
    // Forward kinematics ran the collision stage too: start from no contacts.
    set.contacts.clear();
    set.active_contacts.clear();
    auto& forces = state.get_mut<rcol::low::report::ContactReport>().forces.emplace();
    const Eigen::Vector3f body = f.position(f.box);
    const Eigen::Vector3f gap(0, 0, 0.002f);
    const float twist = 0.3f;
    const Eigen::Vector3f pull(0.5f, 0.0f, 0.0f);
    Eigen::Vector3f box_torque(0, 0, twist);
    Eigen::Vector3f floor_torque(0, 0, -twist);
    const Eigen::Vector3f centre = body + kCentreOfMass;
    for (const float sx : {-1.0f, 1.0f}) {
        for (const float sy : {-1.0f, 1.0f}) {
            const float share =
                0.25f * (1.0f + sx * kCentreOfMass.x() / kHalf.x()) * (1.0f + sy * kCentreOfMass.y() / kHalf.y());
            const Eigen::Vector3f corner = body + Eigen::Vector3f(sx * kHalf.x(), sy * kHalf.y(), -kHalf.z());
            const Eigen::Vector3f force =
                Eigen::Vector3f(0, 0, share * kWeight) + (set.contacts.empty() ? pull : Eigen::Vector3f::Zero());
            set.contacts.push_back({0, 2, 0, 1, Eigen::Vector3f::UnitZ(), corner - gap, gap.z(), 0});
            set.active_contacts.emplace_back().contact = set.contacts.size() - 1;
            forces.forces.push_back(force);
            forces.torques.push_back(Eigen::Vector3f::Zero());
            box_torque += (corner - centre).cross(force);
            floor_torque -= (corner - gap).cross(force);
        }
    }
    forces.torques[0].z() = twist;
    const std::vector<float> w = f.wrenches({f.box, f.floor});
    const std::vector<float> want = {pull.x(),  0, kWeight,  box_torque.x(),   box_torque.y(),   box_torque.z(),
                                     -pull.x(), 0, -kWeight, floor_torque.x(), floor_torque.y(), floor_torque.z()};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(w[k], want[k], 1e-5f * kWeight) << "entry " << k;
}

}  // namespace
