/*
 * Tests how a scene's material is chosen per world and how scenes are removed. A MaterialBinding
 * owns boxed handles and resolves a world id to a fresh box, logging when the id does not fit.
 * DespawnAllScenes is queued as a command and takes effect at the flush, where it removes scene
 * roots, their children and the simple environment's resources, then shows up as one event. Log
 * texts are compared only where the capture could be installed.
 */
#include <render_toolkit/scene/despawn_all_scenes.hpp>
#include <render_toolkit/scene/material_binding.hpp>
#include <render_toolkit/scene/scene_meta.hpp>
#include <render_toolkit/shader/pbr.hpp>
#include <render_toolkit/simple_env/simple_env.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_log/testing/log_capture.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace render_toolkit::scene {
namespace {

using render_platform::app::Assets;
using render_platform::app::Entity;
using render_platform::app::World;
using render_platform::render::StandardMaterial;
using shader::BoxedMaterialHandle;
using shader::TypedMaterialHandle;

/// Three handles of distinct standard materials.
struct Handles {
    Handles() {
        for (int i = 0; i < 3; ++i) handles.push_back(materials.add(StandardMaterial{}));
    }
    // Makes a new box on each call, because a binding takes ownership of the boxes it is given.
    std::unique_ptr<BoxedMaterialHandle> boxed(int i) const {
        return std::make_unique<TypedMaterialHandle<StandardMaterial>>(handles[static_cast<std::size_t>(i)]);
    }
    // Filled by push_back since unique_ptr cannot be copied out of an initializer list. Index i
    // holds handle i, which lets the tests use the world id as the expected index.
    std::vector<std::unique_ptr<BoxedMaterialHandle>> all() const {
        std::vector<std::unique_ptr<BoxedMaterialHandle>> out;
        for (int i = 0; i < 3; ++i) out.push_back(boxed(i));
        return out;
    }
    // Declared before `handles`, so the store is destroyed after the handles into it.
    Assets<StandardMaterial> materials;
    std::vector<render_platform::app::Handle<StandardMaterial>> handles;
};

// A shared binding ignores the world id; a per-world one uses it as an index. With three handles
// the valid ids are 0 to 2, so 3 is the first to fall back to handle 0 and log an error.
TEST(MaterialBinding, ResolveChoosesTheWorldsHandle) {
    const Handles h;
    const MaterialBinding shared = MaterialBinding::shared(h.boxed(1));
    const MaterialBinding per_world = MaterialBinding::per_world(h.all());
    struct Case {
        const MaterialBinding* binding;
        std::uint64_t world;
        int expected;
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {&shared, 0, 1, {}},
        {&shared, 1000, 1, {}},
        {&per_world, 0, 0, {}},
        {&per_world, 2, 2, {}},
        {&per_world, 3, 0, {"PerWorld material binding out of range: world_id=3, count=3, falling back to first"}},
        {&per_world, 5, 0, {"PerWorld material binding out of range: world_id=5, count=3, falling back to first"}},
    };
    for (const Case& c : cases) {
        // One capture per case, so each case sees just its own messages.
        vorrik_log::testing::LogCapture capture("render_toolkit::scene");
        const std::unique_ptr<BoxedMaterialHandle> resolved = c.binding->resolve(c.world);
        ASSERT_NE(resolved, nullptr);
        // A boxed handle exposes an id without its asset type, so the typed id is converted before
        // comparing.
        EXPECT_TRUE(resolved->id() == h.handles[static_cast<std::size_t>(c.expected)].id().untyped()) << c.world;
        if (capture.installed()) {
            EXPECT_EQ(capture.messages(), c.errors) << c.world;
        }
    }
    // Resolving hands out copies: the binding keeps its handles.
    EXPECT_NE(per_world.resolve(1), nullptr);
    EXPECT_EQ(std::get<MaterialBinding::PerWorld>(per_world.value()).handles.size(), 3u);
    EXPECT_TRUE(per_world.resolve(1)->id() == h.handles[1].id().untyped());
}

// With no first handle to fall back to, the result is null; callers of resolve must be ready for
// that.
TEST(MaterialBinding, AnEmptyPerWorldListResolvesToNothing) {
    vorrik_log::testing::LogCapture capture("render_toolkit::scene");
    const MaterialBinding empty = MaterialBinding::per_world({});
    EXPECT_EQ(empty.resolve(0), nullptr);
    if (capture.installed()) {
        EXPECT_EQ(capture.messages(), (std::vector<std::string>{"PerWorld material binding is empty: world_id=0, no material"}));
    }
}

TEST(MaterialBinding, CopiesAreDeepAndKeepTheHandles) {
    const Handles h;
    MaterialBinding original = MaterialBinding::per_world(h.all());
    const MaterialBinding copy = original;
    // Replaces the binding after the copy was taken. If the copy shared its boxes with the
    // original, the resolve below would no longer find handle 1.
    original = MaterialBinding::shared(h.boxed(2));
    EXPECT_TRUE(copy.resolve(1)->id() == h.handles[1].id().untyped());
    EXPECT_TRUE(original.resolve(1)->id() == h.handles[2].id().untyped());
}

struct Counted {
    int resets = 0;
    // Starts at -1 so that the expected kind 0 can come only from a received event.
    int last_kind = -1;
};

// Runs once with two scenes and the environment resources and once with neither: the command must
// cope with nothing to remove, yet still log and send its event.
TEST(DespawnAllScenes, RemovesScenesTheirChildrenAndTheSimpleEnvironment) {
    for (bool with_scenes : {true, false}) {
        vorrik_log::testing::LogCapture capture("render_toolkit::scene");
        World world;
        world.insert_resource(Counted{});
        world.add_observer(render_platform::app::observer(
            "test::reset", [](render_platform::app::Trigger<RenderWorldEvent> trigger, render_platform::app::ResMut<Counted> counted) {
                ++counted->resets;
                counted->last_kind = trigger.event().kind;
            }));
        // Has a transform but neither a SceneMeta nor a scene as parent, so it must survive.
        const Entity keeper = world.spawn(render_platform::app::Transform{});
        std::vector<Entity> gone;
        if (with_scenes) {
            world.insert_resource(simple_env::SimpleEnvConfig{});
            world.insert_resource(simple_env::SimpleEnvResources{});
            for (int i = 0; i < 2; ++i) {
                const Entity root = world.spawn(SceneMeta{});
                const Entity child = world.spawn(render_platform::app::Transform{});
                // The child carries no SceneMeta of its own; it can go only through its parent.
                world.set_parent(child, root);
                gone.push_back(root);
                gone.push_back(child);
            }
        }
        world.commands().queue(DespawnAllScenes{});
        // Queued commands run here; the checks below depend on it.
        world.flush();
        for (Entity e : gone) EXPECT_FALSE(world.is_alive(e));
        EXPECT_TRUE(world.is_alive(keeper));
        EXPECT_FALSE(world.contains_resource<simple_env::SimpleEnvConfig>());
        EXPECT_FALSE(world.contains_resource<simple_env::SimpleEnvResources>());
        // One event per command, not one per removed root: two scenes still give a count of 1.
        EXPECT_EQ(world.resource<Counted>().resets, 1);
        EXPECT_EQ(world.resource<Counted>().last_kind, 0);
        if (capture.installed()) {
            EXPECT_EQ(capture.messages(), (std::vector<std::string>{"Clear exist scenes"})) << with_scenes;
        }
    }
}

// Spawning SceneMeta alone must bring these components along, so that a root can pass its
// placement and visibility on to children.
TEST(SceneMeta, RootsCarryTransformAndInheritedVisibility) {
    World world;
    const Entity root = world.spawn(SceneMeta{});
    EXPECT_TRUE(world.has<render_platform::app::Transform>(root));
    EXPECT_TRUE(world.has<render_platform::app::GlobalTransform>(root));
    EXPECT_TRUE(world.has<render_platform::app::InheritedVisibility>(root));
}

}  // namespace
}  // namespace render_toolkit::scene
