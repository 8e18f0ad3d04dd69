// The library entries over our own decomposition.

#include "coacd_sys/coacd.hpp"

#include "decompose.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kLogLevels[] = {"off", "debug", "info", "warn", "error", "critical"};

std::vector<coacd_sys::Tri> read_input(const MeshRef& input) {
    if ((input.vertices_count > 0 && input.vertices_ptr == nullptr) ||
        (input.triangles_count > 0 && input.triangles_ptr == nullptr)) {
        throw std::invalid_argument("input mesh has a null array");
    }
    for (std::uint64_t i = 0; i < input.vertices_count * 3; ++i) {
        if (!std::isfinite(input.vertices_ptr[i])) throw std::invalid_argument("input mesh has a non-finite coordinate");
    }
    std::vector<coacd_sys::Tri> triangles;
    triangles.reserve(input.triangles_count);
    const auto vertex = [&](std::int32_t index) {
        if (index < 0 || static_cast<std::uint64_t>(index) >= input.vertices_count) {
            throw std::invalid_argument("input mesh has a triangle index out of range");
        }
        const double* v = input.vertices_ptr + 3 * static_cast<std::uint64_t>(index);
        return coacd_sys::Vec3(v[0], v[1], v[2]);
    };
    for (std::uint64_t t = 0; t < input.triangles_count; ++t) {
        const std::int32_t* i = input.triangles_ptr + 3 * t;
        triangles.push_back({vertex(i[0]), vertex(i[1]), vertex(i[2])});
    }
    if (triangles.empty()) throw std::invalid_argument("input mesh has no triangles");
    return triangles;
}

template <class T>
T* allocate(std::size_t count) {
    if (count == 0) return nullptr;
    auto* block = static_cast<T*>(std::malloc(count * sizeof(T)));
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void free_mesh(NativeMesh& mesh) {
    std::free(mesh.vertices_ptr);
    std::free(mesh.triangles_ptr);
}

// Fills the array part by part; on failure frees what was filled.
NativeMeshArray to_native(const std::vector<coacd_sys::Part>& parts) {
    NativeMeshArray array{allocate<NativeMesh>(parts.size()), 0};
    try {
        for (const coacd_sys::Part& part : parts) {
            NativeMesh& mesh = array.meshes_ptr[array.meshes_count];
            mesh = {nullptr, part.vertices.size(), nullptr, part.triangles.size()};
            ++array.meshes_count;
            mesh.vertices_ptr = allocate<double>(part.vertices.size() * 3);
            mesh.triangles_ptr = allocate<std::int32_t>(part.triangles.size() * 3);
            for (std::size_t v = 0; v < part.vertices.size(); ++v) {
                for (int k = 0; k < 3; ++k) mesh.vertices_ptr[3 * v + k] = part.vertices[v][k];
            }
            for (std::size_t t = 0; t < part.triangles.size(); ++t) {
                for (int k = 0; k < 3; ++k) mesh.triangles_ptr[3 * t + k] = static_cast<std::int32_t>(part.triangles[t][k]);
            }
        }
    } catch (...) {
        CoACD_freeMeshArray(array);
        throw;
    }
    return array;
}

}  // namespace

extern "C" {

NativeMeshArray CoACD_run(const MeshRef& input, double threshold, std::int32_t max_convex_hull,
                          std::int32_t preprocess_mode, std::int32_t prep_resolution, std::int32_t sample_resolution, std::int32_t mcts_nodes,
                          std::int32_t mcts_iteration, std::int32_t, bool pca, bool merge, bool decimate,
                          std::int32_t max_ch_vertex, bool extrude, double extrude_margin, std::int32_t apx_mode,
                          std::uint32_t seed, bool real_metric) {
    const coacd_sys::Settings settings{
        .threshold = threshold,
        .preprocess = preprocess_mode == 1   ? coacd_sys::Preprocess::On
                      : preprocess_mode == 2 ? coacd_sys::Preprocess::Off
                                             : coacd_sys::Preprocess::Auto,
        .prep_resolution = std::max(prep_resolution, 1),
        .max_convex_hull = max_convex_hull,
        .sample_resolution = sample_resolution,
        .mcts_nodes = mcts_nodes,
        .mcts_iteration = mcts_iteration,
        .pca = pca,
        .merge = merge,
        .decimate = decimate,
        .max_ch_vertex = max_ch_vertex,
        .extrude = extrude,
        .extrude_margin = extrude_margin,
        .box = apx_mode == 1,
        .seed = seed,
        .real_metric = real_metric,
    };
    return to_native(coacd_sys::decompose(read_input(input), settings));
}

void CoACD_setLogLevel(const char* level) {
    // The decomposition writes no log; the name is only checked.
    const std::string_view name = level == nullptr ? std::string_view() : std::string_view(level);
    for (const std::string_view known : kLogLevels) {
        if (name == known) return;
    }
    throw std::invalid_argument("unknown log level: " + std::string(name));
}

void CoACD_freeMeshArray(NativeMeshArray array) {
    for (std::uint64_t i = 0; i < array.meshes_count; ++i) free_mesh(array.meshes_ptr[i]);
    std::free(array.meshes_ptr);
}
}
