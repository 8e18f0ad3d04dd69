/*
 * Exercises the Model container: its identity number, its typed components and the per-world data
 * its modules ask for. Identities come from the global counter NEXT_MODEL_UID, and both adding a
 * module and cloning renew the identity of a model that has one. The tests share that counter, so
 * they compare values relative to each other and never to fixed numbers. Data plugins and the
 * gravity override live in an InstanceState, separate from the model.
 */
#include "rararerud_core/data/instance_state.hpp"
#include "rararerud_core/model/model.hpp"
#include "rararerud_core/model/options.hpp"

#include "test_support/panic.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace model_test {

// Plain per-world data with no behaviour, enough to tell whether a world received its own copy.
struct Counter {
    int value = 0;
};

// A module asking every world for one `Counter` starting at its own value.
struct CounterModule {
    int start = 0;
    // Each call boxes a fresh Counter from `start`, so worlds filled from the same module do not
    // share one.
    rararerud_core::plugin::DataPlugins on_require_data_plugins() const {
        rararerud_core::plugin::DataPlugins plugins;
        plugins.push_back(rararerud_core::anyset::make_boxed<rararerud_core::data::AnyData>(Counter{start}));
        return plugins;
    }
};

}  // namespace model_test

namespace {

using model_test::Counter;
using model_test::CounterModule;
using rararerud_core::anyset::downcast;
using rararerud_core::data::AnyData;
using rararerud_core::data::InstanceState;
using rararerud_core::model::Model;
using rararerud_core::model::ModelUid;
using rararerud_core::model::options::GravityOverride;
using rararerud_core::model::options::Options;
using rararerud_core::model::options::set_gravity_override;
using rararerud_core::plugin::Module;
using test_support::panic_message;

/// Options a model accepts: only the time step needs a value.
Options stepping_options() {
    Options options;
    options.timestep = 0.01f;
    return options;
}

// Only for models that have an identity, since get() panics when the component is missing.
std::uint64_t uid_of(const Model& model) { return model.components().get<ModelUid>().value; }

TEST(ModelUid, DrawsStrictlyIncreasingNonZeroValues) {
    const ModelUid a = ModelUid::draw();
    const ModelUid b = ModelUid::draw();
    EXPECT_GT(a.value, 0u);
    EXPECT_EQ(b.value, a.value + 1);
    // The counter holds the value the next draw will return, one above the last one given out. The
    // exact steps hold only if nothing else draws in between.
    EXPECT_EQ(rararerud_core::model::NEXT_MODEL_UID.load(), b.value + 1);
}

TEST(Model, DefaultHoldsTheLastDrawnIdentityAndNoOptions) {
    const std::uint64_t before = rararerud_core::model::NEXT_MODEL_UID.load();
    const Model model = Model::make_default();
    // A single draw would return `before` itself. Being strictly greater means more than one value
    // is drawn on the way, and the model keeps the last, as the next check confirms.
    EXPECT_GT(uid_of(model), before);
    EXPECT_EQ(uid_of(model), rararerud_core::model::NEXT_MODEL_UID.load() - 1);
    EXPECT_EQ(panic_message([&] { (void)model.components().get<Options>(); }),
              R"(Data not found: "rararerud_core::model::options::Options")");
}

TEST(Model, EveryAddedModuleRenewsTheIdentity) {
    Model model = Model::make_default();
    const std::uint64_t first = uid_of(model);
    // add_module returns a reference to the stored component, not to the argument, so the write
    // below changes the model.
    Options& options = model.add_module(stepping_options());
    options.timestep = 0.002f;
    EXPECT_EQ(model.components().get<Options>().timestep, 0.002f);
    const std::uint64_t second = uid_of(model);
    model.add_module(CounterModule{});
    EXPECT_GT(second, first);
    EXPECT_GT(uid_of(model), second);
}

TEST(Model, ModelWithoutIdentityStaysWithoutOne) {
    // A plainly constructed Model has no ModelUid. Adding a module or cloning renews an existing
    // identity but does not create one.
    Model model;
    model.add_module(stepping_options());
    EXPECT_FALSE(model.components().contains<ModelUid>());
    EXPECT_FALSE(model.clone().components().contains<ModelUid>());
}

TEST(Model, SecondOptionsStopsAndKeepsModelAndIdentity) {
    Model model = Model::make_default();
    model.add_module(stepping_options()).max_iterations = 7;
    const std::uint64_t uid = uid_of(model);
    // A component type can be held once. The duplicate must be detected before the identity is
    // renewed and before the stored options are touched, hence the marker value 7 set above.
    EXPECT_EQ(panic_message([&] { model.add_module(stepping_options()); }),
              "data already exists rararerud_core::model::options::Options");
    EXPECT_EQ(uid_of(model), uid);
    EXPECT_EQ(model.components().get<Options>().max_iterations, 7u);
}

TEST(Model, CloneHasANewIdentityAndIndependentEqualComponents) {
    Model model = Model::make_default();
    model.add_module(stepping_options()).gravity = Eigen::Vector3f(-0.0f, -0.0f, -9.81f);
    const std::uint64_t uid = uid_of(model);
    Model copy = model.clone();
    // The copy draws a new number while the source keeps its own, so two models with equal
    // components can still be told apart.
    EXPECT_GT(uid_of(copy), uid);
    EXPECT_EQ(uid_of(model), uid);
    EXPECT_EQ(copy.components().get<Options>().gravity, model.components().get<Options>().gravity);
    // Writing through the copy shows that its components are separate objects: the source still
    // has a time step of 0.01.
    copy.components_mut().get_mut<Options>().timestep = 1.0f;
    EXPECT_EQ(model.components().get<Options>().timestep, 0.01f);
    EXPECT_NE(uid_of(model.clone()), uid_of(copy));
}

TEST(Module, DataPluginsComeFromTheComponentOrAreEmpty) {
    Model model = Model::make_default();
    model.add_module(stepping_options());
    model.add_module(CounterModule{3});
    InstanceState world;
    model.components().for_each([&](const Module& module) {
        // The returned list lives until the loop ends, so its boxes can be moved into the world.
        // Options contributes nothing, which leaves the Counter as the single entry.
        for (auto& plugin : module.on_require_data_plugins()) world.components.insert_boxed(std::move(plugin));
    });
    EXPECT_EQ(world.components.size(), 1u);
    EXPECT_EQ(world.components.get<Counter>().value, 3);
    // Copying a state copies the boxed values as well; a shared box would turn the original's 3
    // into 4.
    InstanceState copy = world;
    copy.components.get_mut<Counter>().value = 4;
    EXPECT_EQ(world.components.get<Counter>().value, 3);
}

TEST(GravityOverride, NonFiniteVectorsAreIgnored) {
    InstanceState world;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One non-finite component rejects the whole vector. With nothing held before, no entry may be
    // created either, not even a zero one.
    set_gravity_override(world.components, Eigen::Vector3f(0.0f, 0.0f, nan));
    EXPECT_FALSE(world.components.contains<GravityOverride>());

    struct Case {
        Eigen::Vector3f given;
        Eigen::Vector3f held;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, -1.62f}, {0.0f, 0.0f, -1.62f}},  // inserted
        {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},      // overwritten
        {{inf, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},       // ignored
        {{0.0f, -inf, nan}, {1.0f, 0.0f, 0.0f}},       // ignored
    };
    // The rows share one world, so their order matters: the third and fourth expect (1, 0, 0)
    // because the second stored it. Run alone, they would find no override at all.
    for (const Case& c : cases) {
        set_gravity_override(world.components, c.given);
        EXPECT_EQ(world.components.get<GravityOverride>().gravity, c.held) << c.given.transpose();
    }
    // Overwriting reuses the existing entry, so two accepted vectors still leave one component.
    EXPECT_EQ(world.components.size(), 1u);
}

}  // namespace
