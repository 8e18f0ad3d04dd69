#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include "rararerud_core/index_error.hpp"

#include <fmt/format.h>

namespace rararerud_core::pipeline::constraints::buffer {

void row_out_of_range(std::uint64_t r, std::uint64_t num_rows) {
    throw IndexError(fmt::format("row {} out of range ({} rows)", r, num_rows));
}

}  // namespace rararerud_core::pipeline::constraints::buffer
