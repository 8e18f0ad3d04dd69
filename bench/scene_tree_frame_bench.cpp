// One frame of the scene tree panel over a model of 1,000 links (a base,
// 9 children, 10 below each, 10 below each of those), in a Dear ImGui
// context without a window: every node open (target at most 3 ms), every
// node open with joints and geometries listed, and every node closed
// (target at most 0.2 ms); and the allocations of a warmed-up frame.

#include "allocation_counter.hpp"
#include "panel_frame.hpp"

#include <zirivirid/ui/scene_tree.hpp>

#include <rararerud/asset/loader.hpp>
#include <rararerud/compiler.hpp>
#include <test_support/headless_imgui.hpp>
#include <test_support/world_scene.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace scene = rararerud_hl::testing;
using zirivirid::ui::scene_tree::SceneTreeViewState;

/// A link with a hinge and a box, and `children` below it.
tarquen_scene_descriptor::multibody::Link node(const std::string& name, std::vector<tarquen_scene_descriptor::multibody::Link> children) {
    auto link = scene::with_geom(scene::link(name, std::move(children)),
                                 scene::geom(scene::ShapeType::Box, {0.05f, 0.05f, 0.05f}, Eigen::Vector3f::Zero(), name + "/box"));
    return scene::massive(scene::with_joint(std::move(link), name + "/hinge"), 1.0f, Eigen::Vector3f::Constant(0.01f));
}

rararerud::rararerud::RarareRud thousand_links() {
    std::vector<tarquen_scene_descriptor::multibody::Link> middle;
    for (int a = 0; a < 9; ++a) {
        std::vector<tarquen_scene_descriptor::multibody::Link> lower;
        for (int b = 0; b < 10; ++b) {
            std::vector<tarquen_scene_descriptor::multibody::Link> leaves;
            for (int c = 0; c < 10; ++c) leaves.push_back(node("robot/" + std::to_string(a) + "/" + std::to_string(b) + "/" + std::to_string(c), {}));
            lower.push_back(node("robot/" + std::to_string(a) + "/" + std::to_string(b), std::move(leaves)));
        }
        middle.push_back(node("robot/" + std::to_string(a), std::move(lower)));
    }
    auto base = scene::massive(scene::link("robot", std::move(middle)), 1.0f, Eigen::Vector3f::Constant(0.01f));
    rararerud::rararerud::RarareRud sim;
    sim.set_model(rararerud::compiler::compile_tsd(scene::world_of({scene::body(std::move(base))}), rararerud::asset::Loader{}));
    return sim;
}

const rararerud::rararerud::RarareRud& model() {
    static const rararerud::rararerud::RarareRud sim = thousand_links();
    return sim;
}

void tree_frame(benchmark::State& state, bool expand, bool details) {
    const auto& sim = model();
    vorrik_utils::testing::HeadlessImGui gui(800.0f, 600.0f);
    SceneTreeViewState view;
    view.expand_all = expand;
    view.show_joints = view.show_geometries = details;
    const auto frame = [&] { bench::panel_frame([&] { zirivirid::ui::scene_tree::draw_scene_tree(sim, view); }); };
    for (int warm = 0; warm < 10; ++warm) frame();
    for (auto _ : state) frame();
    bench::report_allocations(state, frame);
}

void BM_SceneTreeExpanded(benchmark::State& state) { tree_frame(state, true, false); }
void BM_SceneTreeExpandedWithJointsAndGeometries(benchmark::State& state) { tree_frame(state, true, true); }
void BM_SceneTreeCollapsed(benchmark::State& state) { tree_frame(state, false, false); }
BENCHMARK(BM_SceneTreeExpanded)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneTreeExpandedWithJointsAndGeometries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneTreeCollapsed)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
