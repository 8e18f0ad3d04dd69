/*
 * Steps a span of worlds through for_each_world, passing each world's index on for error messages,
 * and gathers failures by world into one exception.
 */
#include "rararerud_core/step/step_batch.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_core::step {

// The base class is initialised before the member, so the message reads failed_worlds before it is
// moved from.
BatchStepError::BatchStepError(std::vector<std::uint64_t> failed_worlds, std::string_view first_error)
    : vorrik_utils::Error(fmt::format("worlds {} failed to step; first error: {}",
                                      vorrik_utils::format::list(failed_worlds, [](std::uint64_t w) { return std::to_string(w); }),
                                      first_error)),
      failed_worlds_(std::move(failed_worlds)) {}

// Locks so that several threads can report failures at once.
void BatchFailures::add(std::uint64_t world, std::string message) {
    const std::lock_guard lock(mutex_);
    failures_.emplace_back(world, std::move(message));
}

// Takes no lock, so it must run after the last add has finished.
void BatchFailures::raise_if_any() {
    if (failures_.empty()) return;
    // Orders by world, then message, so the report doesn't depend on which thread failed first.
    // Adding (7, "b") then (2, "a") reports worlds 2 and 7 with "a" as the first error.
    std::sort(failures_.begin(), failures_.end());
    std::vector<std::uint64_t> worlds;
    worlds.reserve(failures_.size());
    for (const auto& failure : failures_) worlds.push_back(failure.first);
    throw BatchStepError(std::move(worlds), failures_.front().second);
}

void step_batch(const StepGraph& graph, const model::Model& model, std::span<data::InstanceState> worlds,
                std::size_t grain) {
    for_each_world(model, worlds.size(), grain,
                   [&](std::size_t w, data::PipelineData& pipeline, algorithm::impulse_method::SolverBackend backend) {
                       step_world(graph, model, worlds[w], pipeline, w, backend);
                   });
}

}  // namespace rararerud_core::step
