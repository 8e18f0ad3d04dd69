// Contact queries on a box resting on a floor plane: who touches whom, and
// the net contact wrench of each requested link against the box's weight.

#include "contact_fixture.hpp"

#include "rararerud_collision/ext.hpp"

#include "rararerud_core/pipeline/forward.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>
#include <vector>

namespace contact_test {
namespace {

using rararerud_collision::ext::ContactQuery;
using rararerud_collision::ext::fill_link_net_contact_wrenches;

constexpr float kMass = 2.0f;
const Eigen::Vector3f kHalf(0.2f, 0.15f, 0.1f);
/// The box's centre of mass in its own frame, off its centre but over its base.
const Eigen::Vector3f kCentreOfMass(0.05f, -0.03f, 0.0f);
constexpr float kWeight = kMass * 9.81f;
constexpr float kBallMass = 1.0f;

/// Geometry 0 the floor plane on the world link (link 0); geometry 1 the
/// box on link 2 (link 1 its massless translation link); geometry 2 a ball
/// on a second body, resting on the floor far from the box.
struct BoxOnFloor {
    SceneMaker scene;
    std::uint64_t box = 0;
    std::uint64_t ball = 0;
    std::unique_ptr<rc::model::Model> model;
    std::unique_ptr<ContactWorld> world;

    explicit BoxOnFloor(bool reports) {
        const std::uint64_t material = scene.add_material(contact_material(0.8f));
        auto inertia = box_inertia(kMass, kHalf);
        inertia.first_moment = kMass * kCentreOfMass;
        box = scene.add_free_body(inertia);
        ball = scene.add_free_body(sphere_inertia(kBallMass, 0.2f));
        scene.add_collider(0, plane(), material);
        scene.add_collider(box, cuboid(kHalf.x(), kHalf.y(), kHalf.z()), material);
        scene.add_collider(ball, sphere(0.2f), material);
        model = std::make_unique<rc::model::Model>(scene.finish(step_options(all_solvers().front())));
        auto& contact = model->components_mut().get_mut<rcol::low::model::ContactModel>();
        contact.report_contact_forces = reports;
        contact.report_contacting_geoms = reports;
        world = std::make_unique<ContactWorld>(*model, all_solvers().front().backend);
        world->place(box, {0.3f, -0.2f, kHalf.z() + kMargin});
        world->place(ball, {5.0f, 5.0f, 0.2f + kMargin});
    }

    ContactQuery query() const { return ContactQuery({*model, scene.links}, world->world.state); }

    std::vector<float> wrenches(const std::vector<std::uint64_t>& links) const {
        std::vector<float> out(6 * links.size(), -1.0f);
        fill_link_net_contact_wrenches({*model, scene.links}, world->world.state, links, out);
        return out;
    }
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
    EXPECT_EQ(f.wrenches({f.box, 0}), std::vector<float>(12, 0.0f));
}

TEST(ContactQuery, WrenchRowsOfTheRestingBoxCarryItsWeightAboutItsCentreOfMass) {
    BoxOnFloor f(true);
    f.world->step(500);
    // The box twice, its massless translation link, the world link (the
    // floor's owner, whose centre of mass is the origin); averaged over steps.
    const std::vector<std::uint64_t> links = {f.box, f.box - 1, f.box, 0};
    std::vector<double> mean(6 * links.size(), 0.0);
    const int steps = 200;
    for (int s = 0; s < steps; ++s) {
        f.world->step();
        const std::vector<float> w = f.wrenches(links);
        for (int k = 0; k < 6; ++k) EXPECT_EQ(w[12 + k], w[k]) << "the box's second row";
        for (std::size_t k = 0; k < w.size(); ++k) mean[k] += w[k] / steps;
    }
    const auto& poses = f.world->world.state.components.get<rc::data::kinematics::GlobalTransforms>().transforms;
    const Eigen::Vector3f centre = poses[f.box].rotation.transpose() * kCentreOfMass + poses[f.box].translation;
    const Eigen::Vector3f ball_weight(0, 0, kBallMass * 9.81f);
    // The floor pushes the box and the ball up under their centres of mass.
    const Eigen::Vector3f floor_torque =
        -centre.cross(Eigen::Vector3f(0, 0, kWeight)) - poses[f.ball].translation.cross(ball_weight);
    const std::vector<float> box_row = {0, 0, kWeight, 0, 0, 0};
    const std::vector<float> floor_row = {0, 0, -kWeight - ball_weight.z(), floor_torque.x(), floor_torque.y(), 0};
    const float force_tolerance = 0.005f * kWeight;
    const float torque_tolerance = 0.005f * kWeight * kHalf.x();
    for (int k = 0; k < 6; ++k) {
        const float tolerance = k < 3 ? force_tolerance : torque_tolerance;
        EXPECT_NEAR(mean[k], box_row[k], tolerance) << "box, entry " << k;
        EXPECT_EQ(mean[6 + k], 0.0) << "translation link, entry " << k;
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
    rc::data::PipelineData scratch;
    rc::pipeline::forward::ForwardKinematic{}.run({*f.model, f.world->world.state, scratch});
    auto& state = f.world->world.state.components;
    auto& set = state.get_mut<rcol::low::data::ContactData>().set;
    auto& forces = state.get_mut<rcol::low::report::ContactReport>().forces.emplace();
    const Eigen::Vector3f body = state.get<rc::data::kinematics::GlobalTransforms>().transforms[f.box].translation;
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
            set.contacts.push_back({0, f.box, 0, 1, Eigen::Vector3f::UnitZ(), corner - gap, gap.z(), 0});
            set.active_contacts.emplace_back().contact = set.contacts.size() - 1;
            forces.forces.push_back(force);
            forces.torques.push_back(Eigen::Vector3f::Zero());
            box_torque += (corner - centre).cross(force);
            floor_torque -= (corner - gap).cross(force);
        }
    }
    forces.torques[0].z() = twist;
    const std::vector<float> w = f.wrenches({f.box, 0});
    const std::vector<float> want = {pull.x(),  0, kWeight,  box_torque.x(),   box_torque.y(),   box_torque.z(),
                                     -pull.x(), 0, -kWeight, floor_torque.x(), floor_torque.y(), floor_torque.z()};
    for (int k = 0; k < 12; ++k) EXPECT_NEAR(w[k], want[k], 1e-5f * kWeight) << "entry " << k;
}

}  // namespace
}  // namespace contact_test
