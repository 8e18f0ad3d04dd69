/*
 * Records one constraint solve as a JSON document and writes it to disk. `prepare_solver_dump`
 * comes first: it decides whether the solve is selected, captures the inputs and row labels, and
 * fixes the file path, leaving "output" null. `finish_solver_dump` then fills in the results and
 * writes the file; for a solve that was not selected it gets an empty optional and does nothing.
 * The small converters in between turn spans and sparse views into JSON values that own their
 * data, so the document no longer depends on the solver's buffers. The one piece of shared state
 * is the counter that numbers solves.
 */
#include "rararerud_core/solver/dump.hpp"

#include "rararerud_core/solver/common.hpp"

#include <algebra_sparse/csr.hpp>

#include <fmt/format.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace rararerud_core::solver {

namespace {

using Json = nlohmann::ordered_json;

// The shortest decimal that reads back to the same 32-bit value, carried as
// the double of that decimal so that the writer prints the same digits.
Json f32(float value) {
    // JSON has no NaN or infinity, so each of them becomes null and a reader cannot tell them
    // apart.
    if (!std::isfinite(value)) return nullptr;
    char buffer[32];
    // Widening 0.1f directly would print as 0.10000000149011612; going through its shortest text
    // "0.1" gives the double that prints as 0.1. `to_chars` adds no terminator, so the parse is
    // bounded by `end`.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double wide = 0.0;
    std::from_chars(buffer, end, wide);
    return wide;
}

Json f32_array(std::span<const float> values) {
    Json out = Json::array();
    for (float v : values) out.push_back(f32(v));
    return out;
}

Json csr(const algebra_sparse::CsrMatrixView& m) {
    // Starts with 0 and gains one running total per row, so it has one entry more than there are
    // rows. Rows with 2, 0 and 3 entries give [0, 2, 2, 5]; an empty row repeats the previous
    // offset.
    Json offsets = Json::array({0});
    Json cols = Json::array();
    Json values = Json::array();
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < m.nrows(); ++i) {
        const algebra_sparse::CsVecView row = m.row(i);
        for (std::size_t p = 0; p < row.indices.size(); ++p) {
            cols.push_back(std::uint64_t(row.indices[p]));
            values.push_back(f32(row.values[p]));
        }
        count += row.indices.size();
        offsets.push_back(count);
    }
    Json out = Json::object();
    out["row_offsets"] = std::move(offsets);
    out["col_indices"] = std::move(cols);
    out["values"] = std::move(values);
    out["n_cols"] = std::uint64_t(m.n_cols);
    return out;
}

// Both offset lists begin at 0 and gain one entry per block: `rows` counts matrix rows, `elements`
// counts stored values. Blocks of 3x3 and 6x6 give rows [0, 3, 9] and elements [0, 9, 45].
Json block_diagonal(const algebra_sparse::DiagonalBlockMatrixView& m) {
    Json values = Json::array();
    Json rows = Json::array({0});
    Json elements = Json::array({0});
    std::uint64_t count = 0;
    for (std::size_t k = 0; k < m.num_blocks(); ++k) {
        const algebra_sparse::ConstBlockMap block = m.view_block(k);
        // Columns outside, rows inside: values are written column by column, and a reader has to
        // rebuild each block in that order.
        for (Eigen::Index j = 0; j < block.cols(); ++j) {
            for (Eigen::Index i = 0; i < block.rows(); ++i) values.push_back(f32(block(i, j)));
        }
        count += std::uint64_t(block.size());
        rows.push_back(std::uint64_t(m.block_row_offsets[k + 1]));
        elements.push_back(count);
    }
    Json out = Json::object();
    out["values"] = std::move(values);
    out["block_row_offsets"] = std::move(rows);
    out["block_element_offsets"] = std::move(elements);
    return out;
}

// "inv_h": the inverse of the damped mass matrix, block by block.
Json inverse_block_diagonal(const SolverDumpInput& in) {
    // The inversion overwrites its matrix, so it runs on a copy of the values and the input stays
    // as it was. Only the values are copied; the offsets are still those of `in.damped_h`.
    // `inverse` points into this vector, which therefore has to live until `block_diagonal` has
    // read it.
    std::vector<float> values(in.damped_h.values.begin(), in.damped_h.values.end());
    algebra_sparse::DiagonalBlockMatrixViewMut inverse{values, in.damped_h.block_row_offsets,
                                                       in.damped_h.block_element_offsets, in.damped_h.row_to_block};
    vorrik_utils::mem::ObjectPools pool;
    invert_diag_inertia_matrix(inverse, in.elimination_parents, pool);
    return block_diagonal(inverse.as_const());
}

Json optional_f32_array(std::span<const float> values) { return values.empty() ? Json(nullptr) : f32_array(values); }

Json input_record(const SolverDumpInput& in) {
    Json out = Json::object();
    // "v" holds the free velocity, not `in.v`; the latter enters the record only through the
    // velocity bias below.
    out["v"] = f32_array(in.v_free);
    out["inv_h"] = inverse_block_diagonal(in);
    const ConstraintsView* c = in.constraints;
    // Without constraints "J_uni" is still a well-formed matrix, with no rows and one column per
    // velocity entry, while "J_eq" is null.
    if (c == nullptr) {
        Json empty = Json::object();
        empty["row_offsets"] = Json::array({0});
        empty["col_indices"] = Json::array();
        empty["values"] = Json::array();
        empty["n_cols"] = std::uint64_t(in.v.size());
        out["J_uni"] = std::move(empty);
        out["J_eq"] = nullptr;
    } else {
        out["J_uni"] = csr(c->unilateral.jacobian);
        out["J_eq"] = csr(c->equality.jacobian);
    }
    out["lambda"] = f32_array(in.lambda);
    out["eq_lambda"] = optional_f32_array(in.eq_lambda);
    // Zero when there are no constraints, which keeps the loops below from dereferencing `c`.
    const std::size_t nu = c == nullptr ? 0 : c->unilateral.num_rows();
    Json velocity_bias = Json::array();
    for (std::size_t i = 0; i < nu; ++i) {
        // Bounciness times the row's velocity J v, taken at `in.v`. A row with bounciness 0.5 and
        // J v = -2 records -1.
        velocity_bias.push_back(f32(c->unilateral.bounciness[i] * c->unilateral.jacobian.row(i).dot(in.v)));
    }
    // Takes a pointer to member so that the null check on `c` is written once. Missing constraints
    // give an empty array here, but null in the equality counterpart below.
    const auto uni = [&](std::span<const float> UnilateralConstraintsView::*field) {
        return c == nullptr ? Json::array() : f32_array(c->unilateral.*field);
    };
    out["uni_bounciness"] = uni(&UnilateralConstraintsView::bounciness);
    out["uni_velocity_bias"] = std::move(velocity_bias);
    out["uni_position_error"] = uni(&UnilateralConstraintsView::position_error);
    out["uni_inv_eff_mass_scale"] = uni(&UnilateralConstraintsView::inv_eff_mass_scale);
    out["uni_inv_eff_mass_add"] = uni(&UnilateralConstraintsView::inv_eff_mass_add);
    out["uni_lambda_lower_bound"] = uni(&UnilateralConstraintsView::lambda_lower_bound);
    out["uni_lambda_upper_bound"] = uni(&UnilateralConstraintsView::lambda_upper_bound);
    Json friction = Json::array();
    for (std::size_t i = 0; i < nu; ++i) {
        const UnilateralRowKind& kind = c->unilateral.tangent_friction[i];
        if (!kind.is_tangent()) {
            // A placeholder keeps the array aligned with the rows: entry i describes unilateral
            // row i.
            friction.push_back(nullptr);
            continue;
        }
        Json tangent = Json::object();
        tangent["friction"] = f32(kind.friction);
        tangent["normal_jacobi_index"] = std::uint64_t(kind.normal_jacobi_index);
        friction.push_back(std::move(tangent));
    }
    out["uni_tangent_friction"] = std::move(friction);
    const auto eq = [&](std::span<const float> EqualityConstraintsView::*field) {
        return c == nullptr ? Json(nullptr) : f32_array(c->equality.*field);
    };
    out["eq_position_error"] = eq(&EqualityConstraintsView::position_error);
    out["eq_inv_eff_mass_scale"] = eq(&EqualityConstraintsView::inv_eff_mass_scale);
    out["eq_inv_eff_mass_add"] = eq(&EqualityConstraintsView::inv_eff_mass_add);
    return out;
}

Json row_label(std::uint64_t index, std::uint64_t global, const char* kind, std::string label, Json normal) {
    Json out = Json::object();
    out["index"] = index;
    out["global_index"] = global;
    out["kind"] = kind;
    out["label"] = std::move(label);
    out["normal_jacobi_index"] = std::move(normal);
    return out;
}

Json row_labels(const ConstraintsView* c) {
    Json equality = Json::array();
    Json unilateral = Json::array();
    if (c != nullptr) {
        const std::size_t ne = c->equality.position_error.size();
        for (std::size_t i = 0; i < ne; ++i) {
            equality.push_back(row_label(i, i, "equality", fmt::format("eq[{}]", i), nullptr));
        }
        // Global indices number the equality rows first, so with 3 equality rows unilateral row 2
        // gets global index 5. The normal's index is written as stored, without that shift.
        for (std::size_t i = 0; i < c->unilateral.tangent_friction.size(); ++i) {
            const UnilateralRowKind& kind = c->unilateral.tangent_friction[i];
            const char* name = kind.is_tangent() ? "coulomb_tangent" : "normal";
            unilateral.push_back(
                row_label(i, ne + i, name, fmt::format("uni[{}] {}", i, name),
                          kind.is_tangent() ? Json(std::uint64_t(kind.normal_jacobi_index)) : Json(nullptr)));
        }
    }
    Json out = Json::object();
    out["equality"] = std::move(equality);
    out["unilateral"] = std::move(unilateral);
    return out;
}

Json iteration(const IslandIterationResult& r) {
    Json out = Json::object();
    out["discoverage"] = r.discoverage;
    out["residual"] = f32(r.residual);
    out["num_iter"] = r.num_iter;
    return out;
}

std::atomic<std::uint64_t> g_dump_sequence{0};

}  // namespace

std::optional<SolverDump> prepare_solver_dump(const SolverDumpInput& input) {
    // The number is taken before selection, so it counts calls and not files, and file names may
    // skip numbers. Relaxed order is enough because threads only need distinct values; nothing
    // else is published through the counter.
    const std::uint64_t sequence = g_dump_sequence.fetch_add(1, std::memory_order_relaxed);
    return prepare_solver_dump(solver_dump_config(), sequence, input);
}

std::optional<SolverDump> prepare_solver_dump(const SolverDumpConfig& config, std::uint64_t sequence,
                                              const SolverDumpInput& input) {
    // Tested before anything is built, so an unselected solve pays for neither the JSON nor the
    // matrix inversion.
    if (!config.selects(sequence, input.options.solver_type)) return std::nullopt;
    SolverDump dump;
    dump.sequence = sequence;
    Json& doc = dump.document;
    doc = Json::object();
    doc["schema_version"] = 1;
    doc["sequence"] = sequence;
    doc["scene"] = config.scene;
    doc["backend"] = std::string(input.backend);
    doc["solver_type"] = std::string(debug_name(input.options.solver_type));
    Json options = Json::object();
    options["dt"] = f32(input.dt);
    options["max_iterations"] = input.options.max_iterations;
    options["tolerance"] = f32(input.options.tolerance);
    options["relaxation"] = f32(input.options.relaxation);
    doc["options"] = std::move(options);
    doc["input"] = input_record(input);
    // Reserves the key's place: the ordered document keeps insertion order, so the later
    // assignment leaves "output" between "input" and "row_labels".
    doc["output"] = nullptr;
    doc["row_labels"] = row_labels(input.constraints);
    // Pads the sequence to at least six digits, so names sort in solve order up to 999999.
    // Sequence 42 with backend "dense" gives solver_dump_000042_dense.json.
    const std::string name = fmt::format("solver_dump_{:06}_{}.json", sequence, input.backend);
    // `directory` is dereferenced here, so a config that selects a solve must have it set.
    dump.path = (std::filesystem::path(*config.directory) / name).string();
    return dump;
}

void finish_solver_dump(std::optional<SolverDump>& dump, std::span<const float> velocity, std::span<const float> lambda,
                        std::span<const float> eq_lambda, const IslandIterationResult& equality_result,
                        const IslandIterationResult& unilateral_result) {
    if (!dump) return;
    Json output = Json::object();
    output["velocity"] = f32_array(velocity);
    output["lambda"] = f32_array(lambda);
    output["eq_lambda"] = optional_f32_array(eq_lambda);
    output["equality_iter_result"] = iteration(equality_result);
    output["unilateral_iter_result"] = iteration(unilateral_result);
    dump->document["output"] = std::move(output);

    const std::string directory = std::filesystem::path(dump->path).parent_path().string();
    // The helpers return an error message on failure and nothing on success. A failure is reported
    // on stderr and ends the dump without reaching the caller.
    if (auto error = create_dump_directory(directory)) {
        std::fputs(fmt::format("failed to create solver dump directory {}: {}\n", directory, *error).c_str(), stderr);
        return;
    }
    std::string bytes;
    try {
        // Serialised in full before the file is written, so a document that cannot be serialised
        // writes nothing. The library throws here for strings that are not valid UTF-8, for
        // example in the scene name.
        bytes = dump->document.dump(2);
    } catch (const nlohmann::json::exception& e) {
        std::fputs(fmt::format("failed to serialize solver dump: {}\n", e.what()).c_str(), stderr);
        return;
    }
    if (auto error = write_dump_file(dump->path, bytes)) {
        std::fputs(fmt::format("failed to write solver dump {}: {}\n", dump->path, *error).c_str(), stderr);
    }
}

}  // namespace rararerud_core::solver
