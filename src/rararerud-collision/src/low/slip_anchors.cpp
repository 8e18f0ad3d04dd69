#include "rararerud_collision/low/slip_anchors.hpp"

#include "vorrik_utils/check.hpp"
#include "vorrik_utils/mem/room.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace rararerud_collision::low::data {

namespace {

auto pair_of(const SlipAnchors::Anchor& a) { return std::tuple{a.lower, a.higher}; }

}  // namespace

std::span<const SlipAnchors::Anchor> SlipAnchors::of_pair(std::uint32_t lower, std::uint32_t higher) const {
    const auto key = std::tuple{lower, higher};
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Anchor& a, const auto& k) { return pair_of(a) < k; });
    const auto last =
        std::upper_bound(first, entries_.end(), key, [](const auto& k, const Anchor& a) { return k < pair_of(a); });
    return {first, last};
}

void SlipAnchors::reserve(std::size_t n) { vorrik_utils::mem::make_room(next_, n); }

SlipAnchors::Anchor& SlipAnchors::kept(std::size_t index) { return vorrik_utils::check::at(next_, index); }

std::uint32_t SlipAnchors::keep_fit(std::uint32_t held, std::uint32_t pressed, std::span<const float> gains) {
    const auto rows = static_cast<std::uint32_t>(std::lround(std::sqrt(static_cast<double>(gains.size()))));
    vorrik_utils::check::that(std::size_t{rows} * rows == gains.size(), "gains are a square");
    vorrik_utils::check::that(rows < kNoFit - next_rows_, "rows < kNoFit - next_rows_");
    next_fits_.push_back({held, pressed, next_rows_, rows, next_gains_.size()});
    next_gains_.insert(next_gains_.end(), gains.begin(), gains.end());
    next_rows_ += rows;
    return next_fits_.back().first_row;
}

const SlipAnchors::Fit* SlipAnchors::fit_of(std::uint32_t row) const {
    // The fits lie in the order of their rows.
    const auto after =
        std::upper_bound(fits_.begin(), fits_.end(), row, [](std::uint32_t r, const Fit& f) { return r < f.first_row; });
    if (after == fits_.begin()) return nullptr;
    const Fit& fit = *(after - 1);
    return row - fit.first_row < fit.rows ? &fit : nullptr;
}

std::span<const float> SlipAnchors::gains(const Fit& fit) const {
    const std::size_t count = std::size_t{fit.rows} * fit.rows;
    vorrik_utils::check::range(fit.first_gain, count, gains_.size());
    return std::span(gains_).subspan(fit.first_gain, count);
}

void SlipAnchors::finish() {
    // A pair's anchors are found by place, so their order among themselves does not matter.
    std::sort(next_.begin(), next_.end(), [](const Anchor& a, const Anchor& b) { return pair_of(a) < pair_of(b); });
    entries_.swap(next_);
    next_.clear();
    fits_.swap(next_fits_);
    next_fits_.clear();
    gains_.swap(next_gains_);
    next_gains_.clear();
    next_rows_ = 0;
}

Eigen::Vector3f to_link(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& world) {
    return link.rotation * (world - link.translation);
}

Eigen::Vector3f to_world(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& local) {
    return link.rotation.transpose() * local + link.translation;
}

}  // namespace rararerud_collision::low::data
