/*
 * Runs the whole compiler on a world with a single box whose size comes from an in-memory mesh,
 * then looks at the finished model, the progress events and the failure texts. MemoryLoader takes
 * the place of file loading, and SeesGeometry is a plug-in that copies out the box size as it
 * stands when plug-ins run. block_world and block_assets belong together: the name "block" joins
 * the geometry to its mesh source, and the path joins that source to the mesh data.
 */
#include "meshes.hpp"

#include <rararerud_hl/compiler.hpp>
#include <rararerud_hl/pipeline.hpp>
#include <rararerud_hl/type_names.hpp>

#include <rararerud_core/model/options.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace tsd = tarquen_scene_descriptor;
using namespace rararerud_hl::tsd2model;
using rararerud_hl::asset::AssetLoadOutput;
using rararerud_hl::compile::progress::ProgressEvent;
using rararerud_hl::compile::progress::ProgressReporter;
namespace names = rararerud_hl::type_names;

struct MemoryLoader {
    AssetLoadOutput output;
    bool fails = false;

    // Callable only on an rvalue because it moves output out, so a loader serves one compile.
    AssetLoadOutput load_asset(tsd::AssetSpecs) && {
        if (fails) throw vorrik_utils::Error("Invalid extension: xyz");
        return std::move(output);
    }
};

// Records the size of the first world geometry as the plug-ins see it.
class SeesGeometry final : public Plugin<SeesGeometry> {
public:
    // Keeps a pointer to the caller's array, which must outlive the compile.
    explicit SeesGeometry(std::array<float, 3>& seen) : seen_(&seen) {}
    // Makes the solver options step run first; build expects its Options in the model.
    std::vector<PluginDep> deps() const override { return {PluginDep{names::kCompileSolverOptions, false}}; }
    void build(BuildContext& context) const override {
        EXPECT_TRUE(context.model.components().contains<rararerud_core::model::options::Options>());
        *seen_ = context.world.hierarchy.geoms.at(0).size;
    }

private:
    std::array<float, 3>* seen_;
};

// A world box that takes its size from the mesh asset "block".
tsd::World block_world() {
    tsd::World world;
    tsd::multibody::geom::Geometry box;
    box.shape = tsd::multibody::geom::ShapeType::Box;
    // The size is not set here: the compile replaces it with the half extents of the mesh.
    box.mesh = "block";
    world.hierarchy.geoms.push_back(box);
    return world;
}

AssetLoadOutput block_assets() {
    const tsd::assets::AssetPath path{tsd::assets::AssetPath::Memory{"block"}, std::nullopt};
    AssetLoadOutput loaded;
    loaded.mesh_sources.push_back({path, "block", {}, {}, {}});
    // Bounds of -1..1, -2..2 and -3..3 give the half extents {1, 2, 3} that SeesGeometry has to
    // report.
    const auto box = rararerud_hl::testing::box_mesh({-1, -2, -3}, {1, 2, 3});
    tsd::assets::MeshData mesh;
    mesh.vertices = box.vertices;
    mesh.triangles = box.triangles;
    loaded.in_file_meshes.emplace_back(path, std::vector{rararerud_hl::asset::InFileMeshMaterial{"block", mesh, {}, {}}});
    return loaded;
}

TEST(Tsd2ModelCompiler, CompilesAWorldIntoAModelWithOptionsGraphsAndMeshes) {
    std::array<float, 3> seen{};
    PluginRegistry plugins;
    plugins.add(SeesGeometry(seen));
    std::vector<std::pair<std::string, float>> events;
    ProgressReporter progress([&](const ProgressEvent& event) { events.emplace_back(event.stage, event.progress); });
    const rararerud_core::model::Model model =
        Tsd2ModelCompiler(block_world(), MemoryLoader{block_assets()}, std::move(plugins), std::move(progress))
            .compile();
    EXPECT_EQ(seen, (std::array<float, 3>{1, 2, 3}));
    const auto& components = model.components();
    EXPECT_TRUE(components.contains<rararerud_core::model::options::Options>());
    // A fixed count of step stages, so adding or removing one means changing this number.
    EXPECT_EQ(components.get<rararerud_hl::pipeline::Pipelines>().step.order().size(), 9u);
    EXPECT_NE(components.get<rararerud_hl::asset::MeshModelSet>().find_source("block"), nullptr);
    EXPECT_EQ(events, (std::vector<std::pair<std::string, float>>{{"compile", 0.0f}, {"compile", 1.0f}}));
}

TEST(Tsd2ModelCompiler, FailuresOfEveryStepComeBackAsCompileErrors) {
    // Takes the compiler by value because compile() consumes it.
    auto failure = [](Tsd2ModelCompiler<MemoryLoader> compiler) -> std::string {
        try {
            std::move(compiler).compile();
        } catch (const CompileError& error) {
            return error.what();
        }
        return "no failure";
    };
    // The loader's own Error comes back as a CompileError with a prefix in front of its text.
    EXPECT_EQ(failure({block_world(), MemoryLoader{{}, true}}), "Asset loading failed: Invalid extension: xyz");
    EXPECT_EQ(failure({block_world(), MemoryLoader{}}), "Mesh not found in assets: block");
    std::array<float, 3> seen{};
    PluginRegistry plugins;
    plugins.add(SeesGeometry(seen));
    tsd::World world;
    // This world has no geometry, so at(0) in SeesGeometry would throw if it ran. The timestep
    // text shows that the options step failed before that.
    world.simulate_option.timestep = -1.0f;
    EXPECT_EQ(failure({world, MemoryLoader{}, std::move(plugins)}), "timestep must be finite and positive, got -1.0");
}

TEST(TypeNames, RecordsAddedByTheCompilerCarryTheirTableNames) {
    // Plug-in dependencies are given as strings from this table, so the constants must stay equal
    // to the names the types report.
    EXPECT_EQ(vorrik_utils::type_name<rararerud_hl::asset::MeshModelSet>(), names::kMeshModelSet);
    EXPECT_EQ(vorrik_utils::type_name<rararerud_hl::pipeline::Pipelines>(), names::kPipelines);
    EXPECT_EQ((vorrik_utils::type_name<vorrik_utils::asset::AssetSet<rararerud_core::model::hfield::HField>>()),
              names::kHFieldAssetSet);
    try {
        rararerud_core::model::Model model;
        model.add_module(rararerud_hl::asset::MeshModelSet{});
        // A second module of the same type panics instead of replacing the first.
        model.add_module(rararerud_hl::asset::MeshModelSet{});
        FAIL() << "no panic";
    } catch (const vorrik_utils::Panic& panic) {
        EXPECT_STREQ(panic.what(), "data already exists rararerud_hl::asset::MeshModelSet");
    }
}

}  // namespace

namespace {

TEST(Tsd2ModelCompiler, AThrowingProgressSinkNeverStopsTheCompile) {
    int calls = 0;
    ProgressReporter progress([&](const ProgressEvent&) {
        ++calls;
        // The throw on the first event must not end the reporting either: calls still reaches 2,
        // for the start and the end of the compile.
        throw std::runtime_error("sink broke");
    });
    const rararerud_core::model::Model model =
        Tsd2ModelCompiler(block_world(), MemoryLoader{block_assets()}, PluginRegistry{}, std::move(progress)).compile();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(model.components().contains<rararerud_hl::pipeline::Pipelines>());
}

}  // namespace
