#pragma once

// Handing solved impulses back to the warm-start slots of the joint plug-ins.

#include "rararerud_core/algorithm/impulse_method/row_order.hpp"
#include "rararerud_core/pipeline/constraints/joint/lambda_slot.hpp"

#include "vorrik_utils/check.hpp"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace rararerud_core::pipeline::constraints::joint {

/// Rows [row_start, row_end) in build order were pushed in the order of the
/// active slots, so row k lands in the k-th active slot of `slot_lists`
/// (walked list after list). Stops when rows or active slots run out;
/// inactive slots keep their impulse.
inline void store_into_active_slots(std::span<const float> island_lambda,
                                    const algorithm::impulse_method::RowOrder& global_to_local, std::uint64_t row_start,
                                    std::uint64_t row_end, std::initializer_list<std::span<LambdaSlot>> slot_lists) {
    std::uint64_t row = row_start;
    for (std::span<LambdaSlot> slots : slot_lists) {
        for (LambdaSlot& slot : slots) {
            if (row >= row_end) return;
            if (!slot.active) continue;
            slot.lambda = vorrik_utils::check::at(island_lambda, global_to_local.at(row));
            ++row;
        }
    }
}

}  // namespace rararerud_core::pipeline::constraints::joint
