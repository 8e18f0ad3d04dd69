#pragma once

// One step of many worlds of one model, spread over the shared worker pool.

#include "rararerud_core/step/step_world.hpp"

#include "vorrik_utils/error.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace rararerud_core::step {

/// Worlds of a batch whose step failed; every other world of the batch
/// stepped. "worlds [3, 17] failed to step; first error: world 3: …", the
/// first error being that of the lowest failed world.
class BatchStepError : public vorrik_utils::Error {
public:
    BatchStepError(std::vector<std::uint64_t> failed_worlds, std::string_view first_error);

    /// Ascending indices into the batch.
    const std::vector<std::uint64_t>& failed_worlds() const noexcept { return failed_worlds_; }

private:
    std::vector<std::uint64_t> failed_worlds_;
};

/// Steps every world of `worlds` once (`step_world`, world w of the batch
/// numbered w), `grain` worlds per task of the shared worker pool. Reads
/// `RARARERUD_SOLVER_BACKEND` once, on the calling thread, for the whole
/// batch. A world that fails is left as it was before the step and the
/// others complete theirs; then `BatchStepError` lists the failed worlds.
void step_batch(const StepGraph& graph, const model::Model& model, std::span<data::InstanceState> worlds,
                std::size_t grain);

}  // namespace rararerud_core::step
