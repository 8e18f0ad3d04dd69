#pragma once

// Where each sticking contact touched its two bodies when it stuck, and the
// slip since, kept from build to build: the friction rows then pull back the
// slip their softness let through instead of letting a held contact creep by
// its softness times its impulse every step.

#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_collision::low::data {

class SlipAnchors {
public:
    /// A held contact: its collider pair, its two points, each in the frame
    /// of the link that carries it, and its tangential slip since it stuck
    /// (b against a, world axes), summed step by step from what it slid.
    /// 44 bytes: a pile keeps one per contact, twice.
    struct Anchor {
        std::uint32_t lower = 0;
        std::uint32_t higher = 0;
        Eigen::Vector3f on_a = Eigen::Vector3f::Zero();
        Eigen::Vector3f on_b = Eigen::Vector3f::Zero();
        Eigen::Vector3f slip = Eigen::Vector3f::Zero();
    };

    /// The anchors of the pair (`lower`, `higher`) that the last build kept
    /// (sorted by pair, valid until `finish`).
    std::span<const Anchor> of_pair(std::uint32_t lower, std::uint32_t higher) const;

    /// Room for `n` anchors in the next build, so a pile's first step does not grow them by doubling.
    void reserve(std::size_t n);

    /// Keeps `anchor` for the next build.
    void keep(const Anchor& anchor) { next_.push_back(anchor); }

    /// Ends a build: the anchors it kept are the ones the next build finds.
    void finish();

    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::vector<Anchor> entries_;
    std::vector<Anchor> next_;
};

/// `world` in the frame of the link whose pose is `link`.
Eigen::Vector3f to_link(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& world);

/// `local`, a point in the frame of the link whose pose is `link`, in world axes.
Eigen::Vector3f to_world(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& local);

}  // namespace rararerud_collision::low::data
