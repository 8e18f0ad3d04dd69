// The link and geometry kernels on the bundled demo robot: after one warm-up
// round they allocate nothing.

#include "test_support/heap_counter.hpp"
#include "rararerud_per_world_kernels/geom_records.hpp"
#include "rararerud_per_world_kernels/link_inputs.hpp"
#include "rararerud_per_world_kernels/link_states.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>
#include <rararerud_hl/data.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace {

namespace k = rararerud_py::kernels;
using rararerud_hl::model::viewer::SceneTreeViewer;

// Every link and every geometry goes through the kernels twice. The first round may allocate, for
// example when the world gains storage for its first applied force; the second must not.
TEST(ElementKernels, LinkAndGeometryKernelsAllocateNothingAfterWarmUp) {
    const auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    auto world = rararerud_hl::data::make_data(model);
    // A few steps first, so that the velocities and contacts the kernels meet come from a running
    // simulation.
    for (int i = 0; i < 5; ++i) rararerud::simulator::step(model, world);
    const SceneTreeViewer viewer(model);
    const std::size_t links = viewer.apparent().links.size();
    const std::size_t geoms = viewer.apparent().geometries.size();
    // With more than one link and geometry, the loops below also show that moving on to the next
    // element needs no memory.
    ASSERT_GT(links, 1u);
    ASSERT_GT(geoms, 1u);
    // One stack array serves all the records, cut to the width each one needs, so the test's own
    // buffers add nothing to the heap count.
    std::array<float, 16> row{};
    const std::array<float, 3> force{1.0f, -2.0f, 0.5f}, point{0.1f, 0.0f, 0.2f};
    const auto round = [&] {
        for (std::uint64_t l = 0; l < links; ++l) {
            for (const auto record : {k::LinkRecord::Position, k::LinkRecord::Rotation, k::LinkRecord::RotationMat}) {
                k::write_link_records(record, viewer, std::span(&l, 1), world,
                                      std::span(row).first(k::record_width(record)));
            }
            const auto link = viewer.link(l);
            // The two calls cover an absent and a given application point, and both values of the
            // last flag.
            k::add_link_force(viewer, link, world, force, std::nullopt, true);
            k::add_link_force(viewer, link, world, force, std::span<const float>(point), false);
            k::add_link_torque(link, world, force, false);
            k::write_mass_record(k::MassRecord::Inertia, viewer, l, world, std::span(row).first(6));
        }
        for (std::size_t g = 0; g < geoms; ++g) {
            for (const auto record : {k::GeomRecord::Pose, k::GeomRecord::LinearVel, k::GeomRecord::AngularVel,
                                      k::GeomRecord::Friction}) {
                k::write_geom_record(record, viewer, g, world, std::span(row).first(7));
            }
            // An infinite plane has no finite bounds, so the box record is asked for the other
            // shapes only.
            if (viewer.apparent().geometries[g].shape != tarquen_scene_descriptor::multibody::geom::ShapeType::InfinitePlane) {
                k::write_geom_record(k::GeomRecord::WorldAabb, viewer, g, world, std::span(row).first(6));
            }
        }
    };
    round();
    // The baseline is taken after the warm-up. Comparing peaks rather than final totals also
    // catches a buffer that is allocated and freed again within the round.
    const std::size_t held = vorrik_utils::testing::heap::reset_peak();
    round();
    EXPECT_EQ(vorrik_utils::testing::heap::peak(), held);
}

// Four invalid overrides must each return false and leave no trace in the world; a valid one must
// then show up in the record that had been reading the model's value.
TEST(ElementKernels, RefusedMassPropertiesLeaveTheWorldWithoutACopyOfItsOwn) {
    const auto model = rararerud::loader::SceneLoaderFromFile{STRIDER_SCENE}.try_load();
    auto world = rararerud_hl::data::make_data(model);
    const SceneTreeViewer viewer(model);
    const auto base = viewer.link(0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(base.override_mass(world, 0.0f));
    EXPECT_FALSE(base.override_center_of_mass(world, Eigen::Vector3f(nan, 0.0f, 0.0f)));
    // As a diagonal inertia this breaks the triangle inequality, 1 + 1 < 3, which no real mass
    // distribution can do, although each entry alone is positive.
    EXPECT_FALSE(base.override_inertia(world, {1.0f, 1.0f, 3.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(base.override_principal_inertia(world, Eigen::Vector3f(1.0f, -1.0f, 1.0f), Eigen::Quaternionf::Identity()));
    // A null result means the component is absent. This has to be tested before the accepted
    // override below, which gives the world its own values.
    EXPECT_EQ(world.components.find<rararerud_hl::model::link::ApparentLinkInertias>(), nullptr);
    std::array<float, 1> mass{};
    k::write_mass_record(k::MassRecord::Mass, viewer, 0, world, mass);
    // Without an override the record falls back to the model's mass, hence the exact comparison.
    EXPECT_EQ(mass[0], model.components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias[0].mass);
    EXPECT_TRUE(base.override_mass(world, 2.5f));
    k::write_mass_record(k::MassRecord::Mass, viewer, 0, world, mass);
    EXPECT_EQ(mass[0], 2.5f);
}

}  // namespace
