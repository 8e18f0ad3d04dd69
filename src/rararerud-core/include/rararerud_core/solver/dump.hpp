#pragma once

// Writes the complete input and output of selected Newton island solves to
// JSON files for offline study. Switched on by RARARERUD_SOLVER_DUMP_DIR and
// filtered by RARARERUD_SOLVER_DUMP_LIMIT, _SEQUENCES and _SOLVERS; the
// settings are read once per process.

#include "rararerud_core/solver/types.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud_core::solver {

struct SolverDumpConfig {
    /// Dumping is off without a directory.
    std::optional<std::string> directory;
    std::optional<std::uint64_t> limit;
    std::string scene = "unknown";
    std::optional<std::vector<std::uint64_t>> sequences;
    std::optional<std::vector<std::string>> solvers;

    /// Reads the settings through `lookup` (variable name -> value or null).
    static SolverDumpConfig from_lookup(const std::function<const char*(const char*)>& lookup);

    /// Whether the solve numbered `sequence` of this solver type is dumped.
    bool selects(std::uint64_t sequence, SolverType type) const;
};

/// An unsigned decimal with an optional leading "+" and nothing else.
std::optional<std::uint64_t> parse_dump_number(std::string_view text);

/// The process's settings, read from the environment on the first call.
const SolverDumpConfig& solver_dump_config();

/// What the Newton back end hands over before it iterates.
struct SolverDumpInput {
    /// "primal_newton" or "primal_newton_sparse".
    std::string_view backend;
    SolverOptions options;
    std::span<const float> v_free;
    /// The system velocity on entry.
    std::span<const float> v;
    float dt = 0.0f;
    /// The damped mass matrix and its blocks' elimination trees: the file
    /// holds its inverse, formed on a copy only for a solve that is dumped.
    algebra_sparse::DiagonalBlockMatrixView damped_h;
    std::span<const std::size_t> elimination_parents;
    const ConstraintsView* constraints = nullptr;
    std::span<const float> lambda;
    std::span<const float> eq_lambda;
};

/// The capture of one solve, from before its iterations to its end.
struct SolverDump {
    std::uint64_t sequence = 0;
    std::string path;
    nlohmann::ordered_json document;
};

/// Takes the next sequence number (whether dumped or not) and captures the
/// solve when the process's settings select it.
std::optional<SolverDump> prepare_solver_dump(const SolverDumpInput& input);

/// Captures the solve numbered `sequence` when `config` selects it.
std::optional<SolverDump> prepare_solver_dump(const SolverDumpConfig& config, std::uint64_t sequence,
                                              const SolverDumpInput& input);

/// Adds the output and writes the file; a failure is reported on standard
/// error and never affects the solve.
void finish_solver_dump(std::optional<SolverDump>& dump, std::span<const float> velocity, std::span<const float> lambda,
                        std::span<const float> eq_lambda, const IslandIterationResult& equality_result,
                        const IslandIterationResult& unilateral_result);

/// Creates `directory` and its missing ancestors (mode 0755 before the
/// process mask). The error text on failure.
std::optional<std::string> create_dump_directory(const std::string& directory);

/// Writes `bytes` to a new temporary file beside `path` and renames it over
/// `path`, so that a planted link is replaced, never followed, and readers
/// never see a partial file. The error text on failure.
std::optional<std::string> write_dump_file(const std::string& path, std::string_view bytes);

}  // namespace rararerud_core::solver
