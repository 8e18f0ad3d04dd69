/*
 * Registers stand-alone plug-ins under chosen names and dependencies, builds them and compares the
 * order they log. build_plugins consumes a registry, resolves dependencies by name and calls build
 * on the plug-ins with one shared context. A missing required dependency, a cycle or a failing
 * plug-in ends the run with a CompileError, whereas a duplicate registration panics at once. The
 * last tests cover statically named plug-ins and the index components that a context keeps in step
 * with its artifacts.
 */
#include "test_support/build_fixture.hpp"

#include <rararerud_hl/type_names.hpp>

#include <rararerud_core/model/asset/convex.hpp>
#include <rararerud_core/model/asset/sdf.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace rararerud_hl::tsd2model;
namespace names = rararerud_hl::type_names;
using rararerud_hl::testing::BuildFixture;

// A plug-in whose identity and dependencies are given at run time; it
// records its build, and fails when asked to.
class Recording final : public Tsd2ModelPlugin {
public:
    // The name is held as a view and the log as a pointer, so both the characters and the vector
    // have to outlive the registry. The tests pass literals or named constants, and declare the
    // log first.
    Recording(std::string_view name, std::vector<PluginDep> deps, std::vector<std::string>& log, bool fails = false)
        : name_(name), deps_(std::move(deps)), log_(&log), fails_(fails) {}

    std::string_view type_name() const noexcept override { return name_; }
    std::vector<PluginDep> deps() const override { return deps_; }
    void build(BuildContext&) const override {
        // Throwing comes before logging, so a failed plug-in leaves no entry in the log.
        if (fails_) throw CompileError(CompileError::InvalidSensor{std::string(name_)});
        log_->emplace_back(name_);
    }

private:
    std::string_view name_;
    std::vector<PluginDep> deps_;
    std::vector<std::string>* log_;
    bool fails_;
};

PluginDep req(std::string_view name) { return PluginDep{name, false}; }

// Takes the registry by value because building consumes it. Only a CompileError becomes text; a
// Panic would pass through to the test.
std::string failure_of(PluginRegistry registry) {
    BuildFixture fixture;
    try {
        build_plugins(std::move(registry), fixture.context);
    } catch (const CompileError& error) {
        return error.what();
    }
    return "no failure";
}

TEST(BuildPlugins, BuildsEveryPluginOnceAfterItsDependencies) {
    std::vector<std::string> log;
    PluginRegistry registry;
    // Registered against its dependencies on purpose: d comes first but needs b and c, which both
    // need a.
    registry.add(Recording("d", {req("b"), req("c")}, log));
    registry.add(Recording("c", {req("a")}, log));
    registry.add(Recording("b", {req("a")}, log));
    registry.add(Recording("a", {}, log));
    registry.add(Recording("e", {req("c")}, log));
    BuildFixture fixture;
    build_plugins(std::move(registry), fixture.context);
    // The dependencies alone would also allow a, c, b, e, d; the test pins one exact order. The
    // single "a" shows that a dependency shared by b and c is built once.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
}

TEST(BuildPlugins, TheShippedPluginsBuildInTheirFixedOrderWhateverTheRegistrationOrder) {
    struct Shipped {
        std::string_view name;
        std::vector<PluginDep> deps;
    };
    // Registration order of the compile entry, with the declared dependencies.
    const std::vector<Shipped> shipped{
        {names::kCompileGaussianSplats, {req(names::kCompileLinkTree)}},
        {names::kBroadphaseModelBuilder,
         {req(names::kCompileRuntimeConvexHullIndex), req(names::kCompileRuntimeSdfOctreeBounds)}},
        {names::kContactModelBuilder, {req(names::kBroadphaseModelBuilder)}},
        {names::kGravityCompensationPlugin, {req(names::kCompileLinkTree)}},
        {names::kPickDragPlugin, {}},
        {names::kCompileCameras, {req(names::kCompileLinkTree)}},
        {names::kCompileLights, {req(names::kCompileLinkTree)}},
        {names::kCompileSites, {req(names::kCompileWorldBound)}},
        {names::kActuatorModelBuilder, {req(names::kTendonModelBuilder)}},
        {names::kEqualityConstraintsBuilder, {req(names::kCompileSites), req(names::kCompileLinkTree)}},
        {names::kTendonModelBuilder, {req(names::kCompileLinkTree)}},
        {names::kSensorModelBuilder, {req(names::kCompileSites), req(names::kContactModelBuilder)}},
        {names::kConvyorModelBuilder, {req(names::kContactModelBuilder)}},
        {names::kCompileSolverOptions, {}},
        {names::kCompileLinkTree, {req(names::kCompileSolverOptions)}},
        {names::kCompileRuntimeConvexHullIndex, {req(names::kCompileLinkTree)}},
        {names::kCompileRuntimeSdfOctreeBounds, {req(names::kCompileLinkTree)}},
        {names::kCompileWorldBound,
         {req(names::kCompileRuntimeConvexHullIndex), req(names::kCompileRuntimeSdfOctreeBounds)}},
        {names::kCompileKeyFrames, {}},
    };
    for (const bool reversed : {false, true}) {
        std::vector<std::string> log;
        PluginRegistry registry;
        if (reversed) {
            // The log belongs to this pass of the loop, and Recording gets its own copy of the
            // dependencies, so the table serves both directions.
            for (auto it = shipped.rbegin(); it != shipped.rend(); ++it) registry.add(Recording(it->name, it->deps, log));
        } else {
            for (const Shipped& plugin : shipped) registry.add(Recording(plugin.name, plugin.deps, log));
        }
        BuildFixture fixture;
        build_plugins(std::move(registry), fixture.context);
        // The form of std::equal with both ends given also compares lengths, so a plug-in that is
        // skipped or built twice fails the check as well as one out of place.
        EXPECT_TRUE(std::equal(log.begin(), log.end(), names::kPluginBuildOrder.begin(), names::kPluginBuildOrder.end()))
            << "reversed registration: " << reversed;
    }
}

TEST(BuildPlugins, DependencyFailuresNameTheMissingType) {
    std::vector<std::string> log;
    {
        PluginRegistry registry;
        registry.add(Recording(names::kCompileCameras, {req(names::kCompileLinkTree)}, log));
        EXPECT_EQ(failure_of(std::move(registry)),
                  "Missing required dependency: rararerud_hl::compile::linktree::CompileLinkTree");
    }
    {
        // A cycle names the plug-in met again on it.
        PluginRegistry registry;
        registry.add(Recording("first", {req("second")}, log));
        registry.add(Recording("second", {req("first")}, log));
        // Resolving "first" leads to "second" and back to "first", which is still unfinished; the
        // cycle is therefore reported as a missing dependency under that name.
        EXPECT_EQ(failure_of(std::move(registry)), "Missing required dependency: first");
    }
    // Neither registry got as far as a build: the dependency failure comes before the plug-in that
    // has it is built.
    EXPECT_TRUE(log.empty());
}

TEST(BuildPlugins, AnOptionalDependencyThatIsNotRegisteredIsSkipped) {
    std::vector<std::string> log;
    PluginRegistry registry;
    // The second field marks the dependency as optional; with false the same registry would fail
    // as in the test above.
    registry.add(Recording("user", {PluginDep{"absent", true}}, log));
    BuildFixture fixture;
    build_plugins(std::move(registry), fixture.context);
    EXPECT_EQ(log, std::vector<std::string>{"user"});
}

TEST(BuildPlugins, APluginFailureIsReturnedUnchangedAndLaterPluginsAreNotBuilt) {
    std::vector<std::string> log;
    PluginRegistry registry;
    registry.add(Recording("good", {}, log));
    registry.add(Recording("bad", {req("good")}, log, true));
    // Independent of the failing plug-in, yet still not built, since the first failure ends the
    // run.
    registry.add(Recording("later", {}, log));
    EXPECT_EQ(failure_of(std::move(registry)), "Invalid sensor configuration: bad");
    // "good" stays in the log: what was built before the failure is not undone there.
    EXPECT_EQ(log, std::vector<std::string>{"good"});
}

TEST(BuildPlugins, AnEmptyRegistryBuildsNothing) { EXPECT_EQ(failure_of(PluginRegistry{}), "no failure"); }

TEST(PluginRegistry, RegisteringATypeTwiceIsABrokenInvariant) {
    std::vector<std::string> log;
    PluginRegistry registry;
    registry.add(Recording(names::kCompileSolverOptions, {}, log));
    try {
        // The key is the stated name, not the C++ type. Other tests add several Recording objects
        // to one registry without trouble; here the repeated name is what panics, and the first
        // entry stays.
        registry.add(Recording(names::kCompileSolverOptions, {}, log));
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "data already exists rararerud_hl::compile::options::CompileSolverOptions");
    }
    EXPECT_EQ(registry.size(), 1u);
}

// States its name as a constant and overrides build alone; the Plugin base turns the constant into
// type_name().
struct Fixed final : Plugin<Fixed> {
    static constexpr std::string_view kTypeName = names::kCompileKeyFrames;
    void build(BuildContext&) const override {}
};

TEST(PluginRegistry, APluginTypeIsKnownByItsStatedName) {
    EXPECT_EQ(Fixed{}.type_name(), "rararerud_hl::compile::linktree::CompileKeyFrames");
    // A dependency can be declared from the type alone, without an instance, and is required
    // unless stated otherwise.
    EXPECT_EQ(dep_on<Fixed>().type_name, names::kCompileKeyFrames);
    EXPECT_FALSE(dep_on<Fixed>().optional);
}

}  // namespace

namespace {

TEST(BuildContext, SyncingAnIndexAddsItOnceThenReplacesItInPlace) {
    using rararerud_core::model::ModelUid;
    using rararerud_core::model::asset::convex::RuntimeConvexHullIndex;
    using rararerud_core::model::asset::sdf::RuntimeSdfOctreeBounds;
    BuildFixture fixture;
    // Taken by value, since the component itself changes during the test.
    const ModelUid before = fixture.model.components().get<ModelUid>();
    fixture.context.sync_runtime_convex_hull_index();
    fixture.context.sync_runtime_sdf_octree_index();
    const ModelUid added = fixture.model.components().get<ModelUid>();
    EXPECT_NE(added, before);
    fixture.context.artifacts.convex_hulls.emplace_back().bound = phys_geom::aabb3::Aabb3{{-1, -1, -1}, {1, 2, 3}};
    fixture.context.sync_runtime_convex_hull_index();
    fixture.context.sync_runtime_sdf_octree_index();
    // The first syncs added components and so changed the uid. These replace the contents of
    // components that already exist, and the uid has to stay the same although the hull data is
    // new.
    EXPECT_EQ(fixture.model.components().get<ModelUid>(), added);
    const auto& hulls = fixture.model.components().get<RuntimeConvexHullIndex>();
    ASSERT_EQ(hulls.bounds.size(), 1u);
    EXPECT_EQ(hulls.bounds[0].max, Eigen::Vector3f(1, 2, 3));
    // No octree was put into the artifacts, so this index exists but stays empty.
    EXPECT_TRUE(fixture.model.components().get<RuntimeSdfOctreeBounds>().bounds.empty());
}

}  // namespace
