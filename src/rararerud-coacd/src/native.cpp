/*
 * Wraps the C interface of the decomposition library, with checks on both sides of the call.
 * new_mesh_ref builds a checked view of flat arrays, and coacd_decompose validates the config,
 * takes the process-wide lock, sets the log level, runs the library and validates what comes back.
 * Library errors arrive as allocated messages, which are copied, freed and rethrown as CoACDError.
 * A returned array belongs to the caller, who must free it with CoACD_freeMeshArray.
 */
#include "rararerud_coacd/native.hpp"

#include <vorrik_utils/check.hpp>
#include <vorrik_utils/format.hpp>
#include <vorrik_utils/interrupt.hpp>
#include <vorrik_utils/path.hpp>

#include <array>
#include <cmath>
#include <fmt/format.h>
#include <string_view>

namespace rararerud_coacd {

// Serialises runs made through coacd_decompose. The log level is set under the same lock, so
// another such run cannot change it midway.
std::mutex COACD_MUTEX;
// An index into kLogLevelNames, read at the start of each run. A change made during a run takes
// effect with the next one.
std::atomic<std::uint8_t> COACD_LOG_LEVEL{0};

namespace {

constexpr std::array<const char*, 6> kLogLevelNames{"off", "debug", "info", "warn", "error", "critical"};
// This is (2^64 - 1) / 3, the largest count whose triple still fits into 64 bits. One more would
// wrap around when multiplied by 3.
constexpr std::uint64_t kMaxFlatTriples = 6148914691236517205ull;

// Takes the shim's message: its text (invalid UTF-8 replaced), then frees it.
CoACDError take_library_message(char* message) {
    // The text has to be copied before the next line frees the message.
    const std::string text = vorrik_utils::path::display(std::filesystem::path(std::string(message)));
    CoACD_free_error_message(message);
    return CoACDError::library_exception(text);
}

// Stops at the first bad field, so a config with several faults reports only the earliest one
// tested here.
void validate_config(const CoACDConfig& c) {
    // A threshold of 1.5 passes only with real_metric set, while 0, negative values, NaN and
    // infinity are refused in either mode.
    if (!std::isfinite(c.threshold) || !(c.threshold > 0.0) || (c.threshold > 1.0 && !c.real_metric)) {
        throw CoACDError::invalid_threshold(c.threshold);
    }
    // -1 is the one value below 1 that is accepted; 0 and -2 are refused.
    if (c.max_convex_hull != -1 && c.max_convex_hull < 1) {
        throw CoACDError::invalid_input(fmt::format("max_convex_hull must be -1 or positive, got {}", c.max_convex_hull));
    }
    if (c.prep_resolution < 5 || c.prep_resolution > 1000) throw CoACDError::invalid_prep_resolution(c.prep_resolution);
    const std::pair<const char*, std::int32_t> positives[] = {{"sample_resolution", c.sample_resolution},
                                                              {"mcts_nodes", c.mcts_nodes},
                                                              {"mcts_iteration", c.mcts_iteration},
                                                              {"mcts_max_depth", c.mcts_max_depth},
                                                              {"max_ch_vertex", c.max_ch_vertex}};
    for (const auto& [name, value] : positives) {
        if (value < 1) throw CoACDError::invalid_input(fmt::format("{} must be positive, got {}", name, value));
    }
    if (!std::isfinite(c.extrude_margin) || c.extrude_margin < 0.0) {
        throw CoACDError::invalid_input("extrude_margin must be finite and non-negative, got " +
                                        vorrik_utils::format::display_f64(c.extrude_margin));
    }
}

// Checks pointers and counts only; the index values are checked later, in to_part. The outer
// pointer has to be tested before the loop reads through it.
void validate_output(const NativeMeshArray& array) {
    if (array.meshes_count > 0 && array.meshes_ptr == nullptr) {
        throw CoACDError::invalid_output("meshes_count > 0 but meshes_ptr is null");
    }
    for (std::uint64_t i = 0; i < array.meshes_count; ++i) {
        const NativeMesh& mesh = array.meshes_ptr[i];
        if (mesh.vertices_count > 0 && mesh.vertices_ptr == nullptr) {
            throw CoACDError::invalid_output(fmt::format("mesh {} has vertices_count > 0 but vertices_ptr is null", i));
        }
        if (mesh.triangles_count > 0 && mesh.triangles_ptr == nullptr) {
            throw CoACDError::invalid_output(fmt::format("mesh {} has triangles_count > 0 but triangles_ptr is null", i));
        }
        if (mesh.vertices_count > kMaxFlatTriples) {
            throw CoACDError::invalid_output("vertices_count is too large to form a flat slice");
        }
        if (mesh.triangles_count > kMaxFlatTriples) {
            throw CoACDError::invalid_output("triangles_count is too large to form a flat slice");
        }
    }
}

}  // namespace

// The returned view borrows both spans and copies nothing, so the arrays must outlive it. Twelve
// doubles and six indices give a view of 4 vertices and 2 triangles.
MeshRef new_mesh_ref(std::span<const double> vertices, std::span<const std::int32_t> triangles) {
    if (vertices.size() % 3 != 0) {
        throw CoACDError::invalid_input(fmt::format("vertices length ({}) is not a multiple of 3", vertices.size()));
    }
    if (triangles.size() % 3 != 0) {
        throw CoACDError::invalid_input(fmt::format("triangles length ({}) is not a multiple of 3", triangles.size()));
    }
    // A length of 0 passes the multiple-of-3 test above, so emptiness needs its own check.
    if (vertices.size() < 3) throw CoACDError::invalid_input("mesh must contain at least one vertex");
    if (triangles.empty()) throw CoACDError::invalid_input("mesh must contain at least one triangle");
    const std::size_t vertex_count = vertices.size() / 3;
    for (const std::int32_t index : triangles) {
        if (index < 0) throw CoACDError::invalid_input(fmt::format("triangle index {} is negative", index));
        if (static_cast<std::size_t>(index) >= vertex_count) {
            throw CoACDError::invalid_input(
                fmt::format("triangle index {} is out of bounds for {} vertices", index, vertex_count));
        }
    }
    return {vertices.data(), vertex_count, triangles.data(), triangles.size() / 3};
}

// The caller must hold COACD_MUTEX, as the name says; this function does not lock. Level 3 selects
// "warn", and a null return from the library means success.
void apply_log_level_unlocked(std::uint8_t level) {
    char* message = CoACD_setLogLevel_safe(vorrik_utils::check::at(kLogLevelNames, level));
    if (message != nullptr) throw take_library_message(message);
}

NativeMeshArray coacd_decompose(const MeshRef& mesh, const CoACDConfig& config) {
    // Config and pointers are checked before locking, so a bad request fails at once instead of
    // waiting for a running decomposition.
    validate_config(config);
    if (mesh.vertices_count > 0 && mesh.vertices_ptr == nullptr) {
        throw CoACDError::invalid_input("vertices_count > 0 but vertices_ptr is null");
    }
    if (mesh.triangles_count > 0 && mesh.triangles_ptr == nullptr) {
        throw CoACDError::invalid_input("triangles_count > 0 but triangles_ptr is null");
    }
    const std::lock_guard lock(COACD_MUTEX);
    apply_log_level_unlocked(COACD_LOG_LEVEL.load());
    const NativeRunResult result = CoACD_run_safe(
        &mesh, config.threshold, config.max_convex_hull, static_cast<std::int32_t>(config.preprocess_mode),
        config.prep_resolution, config.sample_resolution, config.mcts_nodes, config.mcts_iteration,
        config.mcts_max_depth, config.pca, config.merge, config.decimate, config.max_ch_vertex, config.extrude,
        config.extrude_margin, static_cast<std::int32_t>(config.apx_mode), config.seed, config.real_metric);
    if (result.error != nullptr) {
        // The error is built first because that also frees the library's message, even if the
        // interrupt check then throws in its place.
        CoACDError failure = take_library_message(result.error);
        // The C boundary turns a load's stop request into a message; it stays a stop.
        vorrik_utils::check_interrupt();
        throw failure;
    }
    try {
        validate_output(result.array);
    } catch (...) {
        // The caller has not received the array yet, so it must be freed here when validation
        // fails.
        CoACD_freeMeshArray(result.array);
        throw;
    }
    return result.array;
}

}  // namespace rararerud_coacd
