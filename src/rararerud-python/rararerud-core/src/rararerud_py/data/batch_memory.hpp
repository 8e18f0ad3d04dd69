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

/// MemoryError naming the batch size and the estimate when `count` worlds of
/// `bytes_per_world` each need more than the memory this process can have
/// (`vorrik_utils::memory::memory_limit_bytes`).
void check_batch_fits(std::uint64_t count, std::size_t bytes_per_world);

}  // namespace rararerud_py::data
