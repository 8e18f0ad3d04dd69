#include "support/world_scene.hpp"

#include "rararerud_collision/compile.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/options.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace rararerud_hl::testing;
namespace rcol = rararerud_collision;

rararerud_hl::tsd2model::PluginRegistry contact_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rcol::builder::ContactModelBuilder{});
    return plugins;
}

/// A ground plane and `bodies`, with no contact settings of its own.
tsd::World on_ground(std::vector<tsd::multibody::Body> bodies) {
    tsd::World world = world_of(std::move(bodies));
    world.hierarchy.geoms.push_back(geom(ShapeType::InfinitePlane, {0, 0, 0}));
    return world;
}

tsd::multibody::Body box_at(const std::string& name, float z, float half = 0.1f) {
    return free_body(with_geom(at(link(name), Eigen::Vector3f(0, 0, z)), geom(ShapeType::Box, {half, half, half})));
}

Eigen::Vector3f total_contact_force(const CompiledWorld& w) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (const Eigen::Vector3f& f : w.scratch->entries.get<rcol::low::data::ContactPipelineData>().forces.forces) sum += f;
    return sum;
}

float height_of(CompiledWorld& w, std::size_t body) { return w.dofs().pos.at(7 * body + 2); }

TEST(CompiledContacts, ABoxOnTheGroundRestsCarryingItsWeight) {
    CompiledWorld w(compile_world(on_ground({box_at("box", 0.1f)}), contact_plugins()));
    const float weight = 1000.0f * 0.008f * 9.81f;
    w.step(1500);
    EXPECT_NEAR(total_contact_force(w).z() / weight, 1.0f, 0.005f);
    EXPECT_NEAR(height_of(w, 0), 0.1f, 0.005f);
}

TEST(CompiledContacts, AStackOfFiveBoxesStands) {
    std::vector<tsd::multibody::Body> boxes;
    for (int i = 0; i < 5; ++i) boxes.push_back(box_at("box" + std::to_string(i), 0.1f + 0.2f * i));
    CompiledWorld w(compile_world(on_ground(std::move(boxes)), contact_plugins()));
    w.step(2500);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(height_of(w, i), 0.1f + 0.2f * i, 0.01f) << i;
    const auto& vel = w.dofs().vel;
    for (const float v : vel) EXPECT_LT(std::abs(v), 0.02f);
}

TEST(CompiledContacts, AHeightFieldThatCannotBeBuiltFailsTheCompileNamingIt) {
    tsd::World world = world_of({});
    auto terrain = geom(ShapeType::HField, {0, 0, 0});
    terrain.hfield = "terrain";
    world.hierarchy.geoms.push_back(terrain);
    rararerud_hl::asset::AssetLoadOutput assets;
    rararerud_core::model::hfield::HField field;
    field.name = "terrain";
    field.nrow = 1;
    field.ncol = 1;
    field.heights = {0.0f};
    field.cell_size = {1.0f, 1.0f};
    std::vector<rararerud_core::model::hfield::HField> fields{field};
    assets.hfields = vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>(std::move(fields));
    try {
        rararerud_hl::tsd2model::compile_loaded(world, std::move(assets), contact_plugins(), {});
        FAIL() << "compiled";
    } catch (const rararerud_hl::error::CompileError& failure) {
        EXPECT_NE(std::string(failure.what()).find("Failed to create height field for Hfield \"terrain\""),
                  std::string::npos)
            << failure.what();
    }
}

TEST(CompiledContacts, TheSceneOptionsReachTheContactModel) {
    tsd::World world = on_ground({box_at("box", 0.1f)});
    world.simulate_option.friction_model = 4;
    world.simulate_option.override_contact_margin = 0.01f;
    world.simulate_option.sdf_iterations = 7;
    const auto model = compile_world(world, contact_plugins());
    EXPECT_EQ(model.components().get<rcol::low::model::ContactModel>().direction_count, 4u);
    const auto& options = model.components().get<rcol::low::model::CollisionOptions>();
    EXPECT_EQ(options.override_contact_margin, std::optional<float>(0.01f));
    EXPECT_EQ(options.sdf_iterations, 7u);
    world.simulate_option.friction_model = 6;
    EXPECT_THROW(compile_world(world, contact_plugins()), rararerud_hl::error::CompileError);
}

}  // namespace
