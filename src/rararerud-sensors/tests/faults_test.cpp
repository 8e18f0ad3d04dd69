/*
 * Drives sensor batches and stages through odd or broken input: cancelling contacts, a contact
 * shared by one sensor's colliders, a massless subtree, a duplicate batch type and a stage that
 * throws. Contact cases hand-build the data a batch reads with ContactFixture and call the batch
 * directly, while the stage case compiles a whole world.
 */
#include "test_support/sensor_scene.hpp"

#include "rararerud_sensors/low/batch/contact.hpp"
#include "rararerud_sensors/low/batch/subtree.hpp"
#include "rararerud_sensors/low/batch/touch.hpp"
#include "rararerud_sensors/low/stage/kinematics.hpp"

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/utils/ordered_pair.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace rararerud_sensors::testing;
namespace low = rararerud_sensors::low;
namespace col = rararerud_collision::low::data;

// A world's contacts between colliders 0 and 1, each with its force.
struct ContactFixture {
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    rararerud_core::data::InstanceState state;
    rararerud_core::data::PipelineData pipeline;
    low::SensorModel sensors;

    // forces[k] belongs to contacts[k], so both lists need the same length. The contacts are all
    // filed under the single pair (0, 1), whatever colliders they name.
    ContactFixture(std::vector<col::ContactRecord> contacts, std::vector<Eigen::Vector3f> forces) {
        col::ContactData data;
        data.set.contacts = contacts;
        for (std::size_t k = 0; k < contacts.size(); ++k) data.set.contact_to_active.push_back(k);
        data.set.pair_map.push_back({rararerud_core::utils::OrderedPair{0, 1}, col::PairContacts{0, 1, 0, contacts.size()}});
        state.components.insert(std::move(data));
        state.components.insert(rararerud_core::data::kinematics::GlobalTransforms{});
        state.components.get_mut<rararerud_core::data::kinematics::GlobalTransforms>().resize(2);
        col::ContactPipelineData step;
        step.forces.forces = forces;
        step.forces.torques.assign(forces.size(), Eigen::Vector3f::Zero());
        step.collider_to_contact.clear(2);
        for (std::size_t k = 0; k < contacts.size(); ++k) {
            // Each contact is listed under both colliders, which lets a batch that walks the lists
            // by collider meet it twice.
            step.collider_to_contact.add(0, k);
            step.collider_to_contact.add(1, k);
        }
        pipeline.entries.insert(std::move(step));
        pipeline.entries.insert(low::SensorFrameKinematics{});
        model.components_mut().insert(rararerud_core::model::scene::LowPhyScene{});
    }

    std::vector<float> run(const low::SensorBatchPlugin& batch) {
        std::vector<float> values(batch.num_values(), 0.0f);
        // The batch writes into a local vector, so no SensorData entry is needed. Passing nullopt
        // limits this helper to batches that do not need link accelerations.
        batch.compute_sensor_values({model, state, pipeline, sensors, vorrik_utils::mem::mem_pool(), values, std::nullopt});
        return values;
    }
};

col::ContactRecord contact_at(const Eigen::Vector3f& point, const Eigen::Vector3f& normal) {
    col::ContactRecord c;
    c.collider_a = 0;
    c.collider_b = 1;
    c.link_a = 0;
    c.link_b = 1;
    c.point = point;
    c.normal = normal;
    return c;
}

low::batch::ContactSensorBatch net_force_batch() {
    low::batch::ContactSensorBatch batch;
    low::batch::ContactSensor s;
    s.pairs = {{0, 1}};
    s.reduce = low::batch::ContactSensor::NetForce;
    // With these flags found is value 0, force 1 to 3, position 4 to 6 and normal 7 to 9. The
    // indices checked in the test depend on this set.
    s.report = {.found = true, .force = true, .pos = true, .normal = true, .tangent = true};
    batch.push(s);
    batch.recompute();
    return batch;
}

TEST(NetForce, CancellingNormalsOrForcesWithoutMagnitudeReportZeros) {
    const Eigen::Vector3f up = Eigen::Vector3f::UnitZ();
    struct Case {
        const char* name;
        std::vector<col::ContactRecord> contacts;
        std::vector<Eigen::Vector3f> forces;
    };
    // In the first case the normals sum to zero though the forces add up to 1 along z; in the
    // second the normals agree but the forces vanish. Either way found must be 0 too.
    const Case cases[] = {
        {"opposite normals", {contact_at({0, 0, 0}, up), contact_at({1, 0, 0}, -up)}, {3 * up, -2 * up}},
        {"no force", {contact_at({0, 0, 0}, up), contact_at({2, 0, 0}, up)}, {Eigen::Vector3f::Zero(), Eigen::Vector3f::Zero()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactFixture f(c.contacts, c.forces);
        for (const float v : f.run(net_force_batch())) EXPECT_EQ(v, 0.0f);
    }
    // Unequal forces weight the point towards the larger one.
    ContactFixture f({contact_at({0, 0, 0}, up), contact_at({4, 0, 0}, up)}, {3 * up, 1 * up});
    // Two contacts give found 2 and force 3 + 1 = 4. The point is the force-weighted mean, (3·0 +
    // 1·4) / 4 = 1 in x, where a plain mean would give 2.
    const auto v = f.run(net_force_batch());
    EXPECT_EQ(v[0], 2.0f);
    EXPECT_FLOAT_EQ(v[1], 4.0f);
    EXPECT_FLOAT_EQ(v[4], 1.0f);
    EXPECT_FLOAT_EQ(v[9], 1.0f);
}

TEST(TouchSensors, AContactBetweenTwoOfTheSensorsCollidersCountsOnce) {
    ContactFixture f({contact_at({0, 0, 0}, Eigen::Vector3f::UnitZ())}, {Eigen::Vector3f(0, 0, 5)});
    low::batch::TouchSensorBatch batch;
    low::batch::TouchSensor s;
    s.location = {low::SensorLocation::Link, 0};
    s.colliders = {0, 1};
    s.size = {0.5f, 0, 0};
    batch.push(s);
    batch.recompute();
    // The fixture lists the contact under both colliders, so adding it once per collider would
    // read 10 instead of 5.
    EXPECT_EQ(f.run(batch)[0], 5.0f);
}

TEST(SubtreeSensors, AMasslessSubtreeReportsZeros) {
    rararerud_core::model::scene::LowPhyScene scene;
    scene.links.resize(3);
    scene.links[1].parent = 0;
    scene.links[2].parent = 1;
    rararerud_core::model::link::LinkInertias inertias;
    inertias.inertias.resize(3);
    rararerud_core::model::subtree::SubtreeModel subtree;
    subtree.subtree_masses = {0, 0, 0};
    rararerud_core::data::kinematics::LinkKinematics kinematics;
    kinematics.velocities.resize(3);
    // Link 2 moves and sits away from the origin, so the zeros expected below cannot come from
    // zero input.
    kinematics.velocities[2].angular = Eigen::Vector3f(1, 2, 3);
    kinematics.velocities[2].linear = Eigen::Vector3f(0, 1, 0);
    rararerud_core::data::kinematics::GlobalTransforms global;
    global.resize(3);
    global.transforms[2].translation = Eigen::Vector3f(1, 0, 0);
    std::vector<Eigen::Vector3f> com(3), lin(3), ang(3);
    low::batch::compute_subtree_quantities(scene, inertias, subtree, kinematics, global, com, lin, ang);
    for (std::size_t k = 0; k < 3; ++k) {
        // A 0/0 from the zero mass would give NaN, which equals nothing and so fails these checks.
        EXPECT_EQ(com[k], Eigen::Vector3f::Zero());
        EXPECT_EQ(lin[k], Eigen::Vector3f::Zero());
        EXPECT_EQ(ang[k], Eigen::Vector3f::Zero());
    }
}

TEST(SensorBatches, ASecondBatchOfOneTypeIsABrokenInvariant) {
    low::model::SensorBatches batches;
    batches.push(std::make_unique<low::batch::TouchSensorBatch>(), low::SensorStage::Dynamics);
    try {
        // Lookup by type holds one index per type, so the second push must panic.
        batches.push(std::make_unique<low::batch::TouchSensorBatch>(), low::SensorStage::Dynamics);
        FAIL() << "pushed";
    } catch (const vorrik_utils::Panic& e) {
        EXPECT_THAT(e.what(), ::testing::StartsWith("duplicate batch type: "));
        EXPECT_THAT(e.what(), ::testing::HasSubstr("TouchSensorBatch"));
    }
    // The rejected batch must not stay behind in the list.
    EXPECT_EQ(batches.list.size(), 1u);
}

TEST(SensorStages, AFailedStageLeavesTheSensorDataInPlace) {
    auto arm = with_sphere(with_joint(link("arm"), "j"), "g");
    tsd::World w = world_of({body(arm)});
    w.sensors.joint = {{"q", "j", tsd::sensor::JointSensorType::JointPos}};
    CompiledWorld cw(compile_world(w, sensor_plugins()));
    cw.dofs().pos[0] = 0.25f;
    // Removing DofKinematics makes the stage fail part way, so that its hold on SensorData is
    // undone by an exception and not by a normal return.
    auto dofs = cw.world.state.components.take_box<rararerud_core::data::kinematics::DofKinematics>();
    const low::stage::kinematics::UpdateKinematicsSensorStage stage;
    EXPECT_THROW(stage.run_with_mems({cw.model, cw.world.state, *cw.scratch}, vorrik_utils::mem::mem_pool()), std::exception);
    // The entry has to be there after the exception; otherwise the step below would find no values
    // to write.
    EXPECT_TRUE(cw.world.state.components.contains<low::data::SensorData>());
    // With the joint data restored the same world must work again and read the 0.25 set above.
    cw.world.state.components.insert_boxed(std::move(dofs));
    cw.step();
    EXPECT_EQ(reading(cw, "q")[0], 0.25f);
}

}  // namespace
