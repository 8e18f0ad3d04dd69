#pragma once

// A batch's memory, estimated before its worlds are made, so that one that
// cannot fit is refused at once instead of paging the machine to a halt.

#include <rararerud_core/data/instance_state.hpp>

#include <cstddef>
#include <cstdint>

namespace rararerud_py::data {

/// The bytes one copy of `world` takes: its component arrays (links, DOFs,
/// limits, sensors, actuators, tendons, equalities, cameras, contacts), the
/// boxes holding them and the allocator's heading of each array.
std::size_t world_bytes(const rararerud_core::data::InstanceState& world);

/// The memory this process can have: the machine's physical memory, or its
/// control group's limit or its address-space or data limit when lower.
std::uint64_t memory_limit_bytes();

/// MemoryError naming the batch size and the estimate when `count` worlds of
/// `bytes_per_world` each need more than `memory_limit_bytes`.
void check_batch_fits(std::uint64_t count, std::size_t bytes_per_world);

}  // namespace rararerud_py::data
