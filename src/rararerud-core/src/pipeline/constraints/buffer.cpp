/*
 * Raises the failures of the constraint row buffers. A bad row index and sizes beyond the sparse
 * index range are thrown as errors, while touching lent entries is a panic, since that breaks the
 * order of the stages.
 */
#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/error.hpp"

#include <fmt/format.h>

namespace rararerud_core::pipeline::constraints::buffer {

void row_out_of_range(std::uint64_t r, std::uint64_t num_rows) {
    throw IndexError(fmt::format("row {} out of range ({} rows)", r, num_rows));
}

void refuse_wide_columns(std::uint64_t n_cols) {
    throw vorrik_utils::Error(fmt::format("constraint rows over {} DOFs exceed the {} columns a row can index", n_cols,
                                          algebra_sparse::kMaxSparseIndex));
}

void refuse_entry_count(std::uint64_t entries) {
    throw vorrik_utils::Error(fmt::format("a step of {} constraint row entries exceeds the {} entries its rows can index",
                                          entries, algebra_sparse::kMaxSparseIndex));
}

// The loan ends when BuildConstraints::run_with_mems calls take_back_lent_entries, before it
// resets the buffers.
void entries_are_lent(std::uint64_t r) {
    vorrik_utils::panic("row {}'s entries are lent to the islanded system until the next build", r);
}

}  // namespace rararerud_core::pipeline::constraints::buffer
