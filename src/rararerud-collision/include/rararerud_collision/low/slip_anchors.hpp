#pragma once

// Where each sticking contact touched its two bodies when it stuck, kept
// from build to build: the friction rows then pull back the slip their
// softness let through, measured between those two points, instead of
// letting a held contact creep by its softness times its impulse every step.

#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <span>
#include <vector>

namespace rararerud_collision::low::data {

class SlipAnchors {
public:
    /// Marks an anchor no kept fit of its island holds.
    static constexpr std::uint32_t kNoFit = 0xffffffffu;

    /// A held contact: its collider pair and its two points, each in the
    /// frame of the link that carries it, and where its slide rows stand
    /// among the rows of the fits that build kept (`kNoFit`: in none). 36
    /// bytes: a pile keeps one per contact, twice.
    struct Anchor {
        std::uint32_t lower = 0;
        std::uint32_t higher = 0;
        Eigen::Vector3f on_a = Eigen::Vector3f::Zero();
        Eigen::Vector3f on_b = Eigen::Vector3f::Zero();
        std::uint32_t fit_row = kNoFit;
    };

    /// An island's fit of its held slips: how many held contacts gave their
    /// slips and how many pressed contacts held their normal distances, its
    /// `rows` slide rows from `first_row` on, and where the gains that give
    /// each row its fitted slip from all rows' measured ones (row after row)
    /// begin.
    struct Fit {
        std::uint32_t held = 0;
        std::uint32_t pressed = 0;
        std::uint32_t first_row = 0;
        std::uint32_t rows = 0;
        std::size_t first_gain = 0;
    };

    /// The anchors of the pair (`lower`, `higher`) that the last build kept
    /// (sorted by pair, valid until `finish`).
    std::span<const Anchor> of_pair(std::uint32_t lower, std::uint32_t higher) const;

    /// Room for `n` anchors in the next build, so a pile's first step does not grow them by doubling.
    void reserve(std::size_t n);

    /// Keeps `anchor` for the next build; returns its index among this build's.
    std::size_t keep(const Anchor& anchor) {
        next_.push_back(anchor);
        return next_.size() - 1;
    }

    /// The anchor this build kept at `index`, which may still change until `finish`.
    Anchor& kept(std::size_t index);

    /// How many anchors this build kept so far.
    std::size_t size_kept() const noexcept { return next_.size(); }

    /// Keeps an island's fit of `held` and `pressed` contacts for the next
    /// build, with the gains of its rows (a square of them); returns its first row.
    std::uint32_t keep_fit(std::uint32_t held, std::uint32_t pressed, std::span<const float> gains);

    /// The fit the last build kept whose rows hold row `row`, if any.
    const Fit* fit_of(std::uint32_t row) const;

    /// The gains of `fit`, one of the last build's.
    std::span<const float> gains(const Fit& fit) const;

    /// Ends a build: the anchors it kept are the ones the next build finds.
    void finish();

    std::size_t size() const noexcept { return entries_.size(); }

private:
    std::vector<Anchor> entries_;
    std::vector<Anchor> next_;
    std::vector<Fit> fits_;
    std::vector<Fit> next_fits_;
    std::vector<float> gains_;
    std::vector<float> next_gains_;
    std::uint32_t next_rows_ = 0;
};

/// `world` in the frame of the link whose pose is `link`.
Eigen::Vector3f to_link(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& world);

/// `local`, a point in the frame of the link whose pose is `link`, in world axes.
Eigen::Vector3f to_world(const tarquen_math::spatial::transform::PluckerTransform& link, const Eigen::Vector3f& local);

}  // namespace rararerud_collision::low::data
