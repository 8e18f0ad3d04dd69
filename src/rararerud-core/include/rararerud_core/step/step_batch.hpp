#pragma once

// One step of many worlds of one model, spread over the shared worker pool.

#include "rararerud_core/step/step_world.hpp"

#include "vorrik_utils/error.hpp"
#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

/// The failed worlds of one batch, gathered from every worker; touched only
/// when a world fails.
class BatchFailures {
public:
    void add(std::uint64_t world, std::string message);
    /// Throws `BatchStepError` if any world failed.
    void raise_if_any();

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::string>> failures_;
};

/// The one batch loop: calls `step_one(w, scratch, backend)` for every world
/// index below `count`, in chunks of `grain` worlds, with the scratch each
/// worker holds for `model` and the solver back end read once on the calling
/// thread. Each worker of the shared pool steps its own share of the worlds
/// first, the same share on every call, so that a world's state is usually
/// still in its worker's caches from the call before; then it helps with the
/// others' shares. A world whose `step_one` raises `StepError` is recorded and
/// the others complete their step; then `BatchStepError` lists the failed
/// worlds.
template <class StepOne>
void for_each_world(const model::Model& model, std::size_t count, std::size_t grain, StepOne&& step_one) {
    const algorithm::impulse_method::SolverBackend backend = algorithm::impulse_method::solver_backend_from_env();
    BatchFailures failures;
    vorrik_utils::thread_pool::parallel_for_by_share(0, count, grain, [&](std::size_t first, std::size_t last) {
        auto pipeline = data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        for (std::size_t w = first; w < last; ++w) {
            try {
                step_one(w, *pipeline, backend);
            } catch (const StepError& e) {
                failures.add(w, e.what());
            }
        }
    });
    failures.raise_if_any();
}

/// Steps every world of `worlds` once (`step_world`, world w of the batch
/// numbered w), `grain` worlds per chunk of the shared worker pool. A world
/// that fails is left as it was before the step and the others complete
/// theirs; then `BatchStepError` lists the failed worlds.
void step_batch(const StepGraph& graph, const model::Model& model, std::span<data::InstanceState> worlds,
                std::size_t grain);

}  // namespace rararerud_core::step
