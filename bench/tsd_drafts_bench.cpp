// The two conversions of the scene drafts apart, in an embedded interpreter:
// a 100-link world with 200 geometries and 50 sensors made into Python
// drafts (`from_native`) and read back into its record (`to_native`).
// Target: at most 10 ms each.

#include "tarquen_scene_descriptor/python/classes.hpp"
#include "tarquen_scene_descriptor/python/register.hpp"
#include "tarquen_scene_descriptor/world.hpp"

#include <benchmark/benchmark.h>
#include <pybind11/embed.h>

#include <string>

namespace {

namespace tsd = tarquen_scene_descriptor;
using tsd::pybindings::PyDraft;

// Makes one body whose links form a single chain 100 deep, not a flat list, so both conversions
// have to follow the full nesting.
tsd::World scene() {
    tsd::World world;
    tsd::multibody::Body body;
    tsd::multibody::Link* link = &body.link;
    for (int i = 0; i < 100; ++i) {
        // Steps down into the new child. Each children list gets just this one element, so no
        // later growth moves the link pointed at.
        if (i > 0) link = &link->children.emplace_back();
        link->name = "link" + std::to_string(i);
        link->local_translation = {0.0f, 0.0f, 0.1f};
        link->joints.emplace_back().name = "joint" + std::to_string(i);
        for (int g = 0; g < 2; ++g) {
            auto& geom = link->geoms.emplace_back();
            geom.name = "geom" + std::to_string(i) + "_" + std::to_string(g);
            geom.shape = tsd::multibody::geom::ShapeType::Box;
        }
    }
    // The link pointer must not be used after this move.
    world.hierarchy.bodies.push_back(std::move(body));
    for (int i = 0; i < 50; ++i) {
        auto& sensor = world.sensors.joint.emplace_back();
        sensor.name = "sensor" + std::to_string(i);
        // Sensors name the joints joint0 to joint49, all of which exist in the chain.
        sensor.joint = "joint" + std::to_string(i);
    }
    return world;
}

void BM_FromNative(benchmark::State& state) {
    const tsd::World world = scene();
    // The draft is a temporary, so its destruction is timed along with its making.
    for (auto _ : state) benchmark::DoNotOptimize(PyDraft<tsd::World>::from_native(world));
}
BENCHMARK(BM_FromNative)->Unit(benchmark::kMillisecond);

void BM_ToNative(benchmark::State& state) {
    // Made once outside the loop, which leaves only the way back to be timed.
    const auto draft = PyDraft<tsd::World>::from_native(scene());
    for (auto _ : state) benchmark::DoNotOptimize(draft.to_native());
}
BENCHMARK(BM_ToNative)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: the module object below must be released while
    // the interpreter still runs.
    pybind11::scoped_interpreter interpreter;
    pybind11::module_ scope = pybind11::module_::import("types").attr("ModuleType")("drafts");
    // The draft classes must be registered before a benchmark makes a draft. They go into an empty
    // module created on the spot, so no extension has to be imported.
    tsd::pybindings::register_classes(scope);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
