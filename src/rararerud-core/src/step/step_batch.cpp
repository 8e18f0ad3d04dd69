#include "rararerud_core/step/step_batch.hpp"

#include "vorrik_utils/format.hpp"
#include "vorrik_utils/mem/object.hpp"
#include "vorrik_utils/thread_pool.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <utility>

namespace rararerud_core::step {

namespace {

/// The failures of one batch, gathered from every worker; touched only
/// when a world fails.
class Failures {
public:
    void add(std::uint64_t world, std::string message) {
        const std::lock_guard lock(mutex_);
        failures_.emplace_back(world, std::move(message));
    }

    void raise_if_any() {
        if (failures_.empty()) return;
        std::sort(failures_.begin(), failures_.end());
        std::vector<std::uint64_t> worlds;
        worlds.reserve(failures_.size());
        for (const auto& failure : failures_) worlds.push_back(failure.first);
        throw BatchStepError(std::move(worlds), failures_.front().second);
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, std::string>> failures_;
};

}  // namespace

BatchStepError::BatchStepError(std::vector<std::uint64_t> failed_worlds, std::string_view first_error)
    : vorrik_utils::Error(fmt::format("worlds {} failed to step; first error: {}",
                                      vorrik_utils::format::list(failed_worlds, [](std::uint64_t w) { return std::to_string(w); }),
                                      first_error)),
      failed_worlds_(std::move(failed_worlds)) {}

void step_batch(const StepGraph& graph, const model::Model& model, std::span<data::InstanceState> worlds,
                std::size_t grain) {
    const algorithm::impulse_method::SolverBackend backend = algorithm::impulse_method::solver_backend_from_env();
    Failures failures;
    vorrik_utils::thread_pool::parallel_for(0, worlds.size(), grain, [&](std::size_t first, std::size_t last) {
        auto pipeline = data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
        for (std::size_t w = first; w < last; ++w) {
            try {
                step_world(graph, model, worlds[w], *pipeline, w, backend);
            } catch (const StepError& e) {
                failures.add(w, e.what());
            }
        }
    });
    failures.raise_if_any();
}

}  // namespace rararerud_core::step
