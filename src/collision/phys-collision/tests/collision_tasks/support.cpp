/*
 * Carries pairs through `Batches` and keeps what the callback receives, so tests can inspect it
 * after the run. `run_one` goes through `run_pairs`, which collects with a `Recorder`; log capture
 * and the pose helpers stand apart from that path.
 */
#include "support.hpp"

#include "vorrik_log/log.hpp"
#include "vorrik_log/runtime.hpp"

namespace phys_collision::testing {

void Warnings::on_record(const vorrik_log::sink::LogRecord& record) {
    if (record.target == target_) messages.push_back(record.message);
}

// Without a controller `guard` is left as it was and the returned collector gets no records.
// Otherwise the new sink is registered before `emplace` destroys any guard already held.
std::shared_ptr<Warnings> listen(std::optional<vorrik_log::sink::SinkGuard>& guard, std::string target) {
    vorrik_log::runtime::initialize(vorrik_log::Level::warn);
    auto warnings = std::make_shared<Warnings>(std::move(target));
    if (auto* controller = vorrik_log::runtime::controller()) guard.emplace(controller->register_sink(warnings));
    return warnings;
}

// Manifolds arrive by reference and are copied, so they stay readable after the callback returns.
void Recorder::on_pair_complete(std::uint64_t user_value, const collision_tasks::PairManifold& manifold) {
    if (const auto* convex_manifold = std::get_if<0>(&manifold)) {
        convex.push_back({user_value, convex_manifold->get()});
    } else {
        concave.emplace_back(user_value, std::get<1>(manifold).get());
    }
}

// `margins` needs an entry for each input. Unreported pairs leave no gap, so match results by user
// value, not position; concave reports are not returned.
std::vector<Reported> run_pairs(const std::vector<PairInput>& inputs, const std::vector<float>& margins,
                                const shapes::ShapeContainer& container) {
    collision_tasks::Batches batches;
    Recorder recorder;
    batches.clear();
    for (std::size_t i = 0; i < inputs.size(); ++i) batches.push(i, inputs[i], container, margins[i]);
    batches.execute(container, recorder);
    return recorder.convex;
}

ConvexContactManifold run_one(const PairInput& input, float margin, const shapes::ShapeContainer& container) {
    const auto reports = run_pairs({input}, {margin}, container);
    return reports.empty() ? ConvexContactManifold{} : reports.front().manifold;
}

// The offset runs from the first shape to the second, so it is negated: (0.7, 0, 0) becomes (−0.7,
// 0, 0).
PairInput swapped(const PairInput& input) {
    return {input.shape_b, input.shape_a, -input.offset, input.orientation_b, input.orientation_a};
}

// `AngleAxisf` needs a unit axis; normalising here lets callers pass one such as (1, 2, 3).
Eigen::Quaternionf rotation(float degrees, const Eigen::Vector3f& axis) {
    return Eigen::Quaternionf(Eigen::AngleAxisf(degrees * 3.14159265f / 180.0f, axis.normalized()));
}

}  // namespace phys_collision::testing
