// Reading an in-memory mesh of one million vertices from MessagePack: its
// lists packed as raw little-endian bytes, against lists of number arrays.

#include "tarquen_scene_descriptor/assets/mesh_data.hpp"
#include "tarquen_scene_descriptor/io/read.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using tarquen_scene_descriptor::io::Format;

constexpr std::size_t kVertices = 1'000'000;

// Lays the floats end to end, 4 bytes each, in the host's byte order, which is the little-endian
// form on such a host.
json packed(std::size_t floats) {
    std::vector<std::uint8_t> bytes(floats * 4);
    for (std::size_t i = 0; i < floats; ++i) {
        const float value = static_cast<float>(i % 1000) * 0.001f;
        std::memcpy(bytes.data() + 4 * i, &value, 4);
    }
    return json::binary(std::move(bytes));
}

// Makes count rows of width equal numbers, so each number is a JSON value of its own and each row
// an array.
json listed(std::size_t count, std::size_t width) {
    json list = json::array();
    for (std::size_t i = 0; i < count; ++i) list.push_back(std::vector<float>(width, static_cast<float>(i % 1000) * 0.001f));
    return list;
}

// Builds and encodes the mesh once before the loop, so only the read is timed.
void read_mesh(benchmark::State& state, bool as_bytes) {
    // As bytes, each of the two filled lists takes 3,000,000 x 4 bytes, 12 MB, so the file is a
    // little over 24 MB.
    const json mesh = {{"vertices", as_bytes ? packed(3 * kVertices) : listed(kVertices, 3)},
                       {"triangles", nullptr},
                       {"texcoord", nullptr},
                       {"normal", as_bytes ? packed(3 * kVertices) : listed(kVertices, 3)},
                       {"tangents", nullptr},
                       {"name", "bench"}};
    const auto encoded = json::to_msgpack(mesh);
    const std::string bytes(encoded.begin(), encoded.end());
    for (auto _ : state) {
        auto data = tarquen_scene_descriptor::io::read<tarquen_scene_descriptor::assets::MeshData>(bytes, Format::MessagePack);
        benchmark::DoNotOptimize(data.vertices.data());
    }
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    // Counts encoded bytes, whose number differs between the two forms; compare them by time, not
    // by this rate.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

}  // namespace

// Here packed is only the case's name in the output; the flag true selects the form.
BENCHMARK_CAPTURE(read_mesh, packed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(read_mesh, listed, false)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
