// Reading a 30-body MJCF document with its assets, a light, a camera and a
// keyframe: the include pre-pass, the tracked read into the root record, the
// default classes applied to every joint, geom, site and mesh, and validation
// (the actuator section has no record yet and is walked as ignored).

#include "allocation_counter.hpp"

#include <mjcf/parse.hpp>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <string>

namespace {

// Builds the XML text once in memory, then parses it over and over in the timed loop, so no disk
// access enters the figures. The parser wants a file loader as well; this one returns
// default-constructed futures, which hold no shared state and on which get() or wait() must not be
// called, so the document has to be readable without waiting for a file. After the loop a further
// parse is measured for allocations, and the text length gives the throughput.
class NoFiles final : public common_compiler::AsyncLoad2Buf {
public:
    std::future<common_compiler::Bytes> try_load_async(const std::filesystem::path&) const override { return {}; }
    std::future<bool> exists(const std::filesystem::path&) const override { return {}; }
};

// The motors refer to the joints by name, so the `joint{}` pattern must stay the same in the body
// loop and the actuator loop.
std::string document(int bodies) {
    std::string out =
        "<mujoco model=\"chain\">\n  <compiler angle=\"radian\" meshdir=\"meshes\" autolimits=\"true\"/>\n"
        "  <option timestep=\"0.002\" gravity=\"0 0 -9.81\"/>\n"
        "  <default>\n    <joint damping=\"0.1\"/>\n    <mesh scale=\"0.001 0.001 0.001\"/>\n"
        "    <default class=\"link\"><geom rgba=\"0.2 0.4 0.6 1\"/><site size=\"0.01\"/></default>\n"
        "  </default>\n  <asset>\n"
        "    <texture type=\"skybox\" builtin=\"gradient\" rgb1=\"0.3 0.5 0.7\" rgb2=\"0 0 0\" width=\"512\"/>\n"
        "    <texture name=\"grid\" type=\"2d\" builtin=\"checker\" width=\"512\" height=\"512\"/>\n"
        "    <material name=\"floor\" texture=\"grid\" texrepeat=\"4 4\" reflectance=\"0.2\"/>\n";
    for (int i = 0; i < bodies; ++i) out += fmt::format("    <mesh name=\"part{0}\" file=\"part{0}.stl\"/>\n", i);
    out +=
        "  </asset>\n  <worldbody>\n"
        "    <light name=\"sun\" directional=\"true\" dir=\"0 0 -1\" diffuse=\"0.8 0.8 0.8\"/>\n"
        "    <camera name=\"front\" pos=\"2 0 1\" xyaxes=\"0 1 0 -0.4 0 1\" fovy=\"45\"/>\n";
    // Each pass leaves its body open, so link1 lands inside link0, link2 inside link1 and so on:
    // one chain as deep as `bodies`, not a row of siblings.
    for (int i = 0; i < bodies; ++i) {
        out += fmt::format(
            "    <body name=\"link{0}\" childclass=\"link\" pos=\"0 0 0.1\" quat=\"1 0 0 0\">\n"
            "      <joint name=\"joint{0}\" type=\"hinge\" axis=\"0 0 1\" range=\"-1.5 1.5\"/>\n"
            "      <inertial pos=\"0 0 0.05\" mass=\"1.5\" diaginertia=\"0.01 0.02 0.03\"/>\n"
            "      <geom name=\"geom{0}\" type=\"capsule\" size=\"0.05 0.2\"/>\n"
            "      <site name=\"site{0}\" pos=\"0 0 0.1\"/>\n",
            i);
    }
    // Closes what the loop above left open; the counts must match or the XML is malformed.
    for (int i = 0; i < bodies; ++i) out += "    </body>\n";
    out += "  </worldbody>\n  <actuator>\n";
    for (int i = 0; i < bodies; ++i) out += fmt::format("    <motor joint=\"joint{}\" gear=\"10\"/>\n", i);
    out += "  </actuator>\n  <keyframe>\n    <key name=\"home\" qpos=\"";
    // One position per hinge, with a space before all but the first: three bodies give "0 0 0".
    for (int i = 0; i < bodies; ++i) out += i == 0 ? "0" : " 0";
    out += "\"/>\n  </keyframe>\n</mujoco>\n";
    return out;
}

void read_mjcf(benchmark::State& state) {
    const std::string bytes = document(30);
    const NoFiles files;
    const std::filesystem::path path = "/models/chain.xml";
    for (auto _ : state) {
        mjcf::Mujoco model = mjcf::from_buf_async(bytes, path, files);
        benchmark::DoNotOptimize(model.compiler.data());
    }
    // Kept outside the timed loop, so that counting does not add to the time per parse.
    bench::report_allocations(state, [&] { benchmark::DoNotOptimize(mjcf::from_buf_async(bytes, path, files)); });
    state.counters["doc_bytes"] = static_cast<double>(bytes.size());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

BENCHMARK(read_mjcf)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
