#include "rararerud_collision/low/slip_anchors.hpp"

#include "vorrik_utils/mem/room.hpp"

#include <algorithm>
#include <tuple>

namespace rararerud_collision::low::data {

namespace {

auto pair_of(const SlipAnchors::Anchor& a) { return std::tuple{a.lower, a.higher}; }

}  // namespace

std::span<const SlipAnchors::Anchor> SlipAnchors::of_pair(std::uint32_t lower, std::uint32_t higher) const {
    const auto key = std::tuple{lower, higher};
    const auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                        [](const Anchor& a, const auto& k) { return pair_of(a) < k; });
    // A pair holds a few anchors: its run ends sooner than a second search would.
    auto last = first;
    while (last != entries_.end() && pair_of(*last) == key) ++last;
    return {first, last};
}

void SlipAnchors::reserve(std::size_t n) { vorrik_utils::mem::make_room(next_, n); }

void SlipAnchors::finish() {
    // A pair's anchors are found by place, so their order among themselves does not matter.
    std::sort(next_.begin(), next_.end(), [](const Anchor& a, const Anchor& b) { return pair_of(a) < pair_of(b); });
    entries_.swap(next_);
    next_.clear();
}

Eigen::Vector3f to_link(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& world) {
    return link.rotation * (world - link.translation);
}

Eigen::Vector3f to_world(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& local) {
    return link.rotation.transpose() * local + link.translation;
}

}  // namespace rararerud_collision::low::data
