// Reading a 10 MB scene file in each form: a world of articulated bodies
// with joints, geometries and sites, as JSON text and as MessagePack, bare
// or wrapped with its (empty) includes.

#include "tarquen_scene_descriptor/io/read.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using nlohmann::json;
using tarquen_scene_descriptor::io::Format;

// The index keeps the names unique and moves each link along x: body(3) gives link3, joint3, geom3
// and site3, with the link at x = 0.3.
json body(int index) {
    // In nlohmann's brace syntax a list made up of pairs that each start with a string becomes an
    // object, and other lists become arrays. The one-element lists of joints, geoms and sites are
    // spelled with json::array, so they stay arrays whatever the braces would deduce.
    json link = {{"name", "link" + std::to_string(index)},
                 {"local_rotation", {0, 0, 0, 1}},
                 {"local_translation", {0.1 * index, 0, 1}},
                 {"inertial", {{"mass", 1.5}, {"diag_inertia", {0.01, 0.02, 0.03}}}},
                 {"joints", json::array({{{"name", "joint" + std::to_string(index)},
                                          {"type_", "Revolute"},
                                          {"axis", {0, 0, 1}},
                                          {"pos_limit", {{"lower", -1.5}, {"upper", 1.5}}},
                                          {"limit_force", {{"AccelerationSpring", {{"k", 2500}, {"d", 100}}}}}}})},
                 {"geoms", json::array({{{"name", "geom" + std::to_string(index)},
                                         {"shape", "Capsule"},
                                         {"size", {0.05, 0.2, 0}},
                                         {"collision_mask", {{"collide_group", 1}, {"collide_with", 1}}},
                                         {"visual", {{"group", 1}, {"color", {0.2, 0.4, 0.6, 1}}}}}})},
                 {"sites", json::array({{{"name", "site" + std::to_string(index)},
                                         {"position", {0, 0, 0.1}},
                                         {"orientation", {0, 0, 0, 1}},
                                         {"shape", "Sphere"},
                                         {"group", 0},
                                         {"rgba", {1, 1, 1, 1}},
                                         {"size", {0.01, 0, 0}}}})}};
    return {{"link", link}};
}

/// A world of at least `bytes` bytes in JSON form.
json world(std::size_t bytes) {
    json bodies = json::array();
    std::size_t size = 0;
    // The size is tested before each body, so the total overshoots by less than one body, and
    // world(0) has an empty body array.
    for (int i = 0; size < bytes; ++i) {
        bodies.push_back(body(i));
        // The extra 1 stands for the comma between bodies. The enclosing keys and brackets are not
        // counted and only make the text longer.
        size += bodies.back().dump().size() + 1;
    }
    return {{"name", "bench"}, {"hierarchy", {{"bodies", bodies}}}};
}

void read_scene(benchmark::State& state, Format format, bool wrapped) {
    // The target is 10,485,760 bytes of JSON text. The MessagePack runs pack this same world, so
    // they hold the same content in a different number of bytes.
    json value = world(10u << 20);
    if (wrapped) value = {{"includes", json::array()}, {"tsd", std::move(value)}};
    std::string bytes;
    if (format == Format::Json) {
        bytes = value.dump();
    } else {
        const auto packed = json::to_msgpack(value);
        bytes.assign(packed.begin(), packed.end());
    }
    for (auto _ : state) {
        // The result lives for one iteration, so the measured time includes destroying it as well
        // as parsing.
        auto file = tarquen_scene_descriptor::io::read_scene_file(bytes, format);
        benchmark::DoNotOptimize(file.tsd.hierarchy.bodies.data());
    }
    // Megabytes here are decimal, so the 10 << 20 target shows as about 10.5 in the JSON runs.
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(read_scene, json_wrapped, Format::Json, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_scene, json_bare, Format::Json, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_scene, msgpack_wrapped, Format::MessagePack, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_scene, msgpack_bare, Format::MessagePack, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
