#pragma once

// The slips of an island's held contacts, each measured since its own
// contact stuck, need not be the slips of any one motion of the island's
// DOFs: a chain lying straight cannot shorten along itself, nor can a link
// give its two contacts different slips along the line through them.
// Pulled back as they are, the part no motion gives becomes a stress that
// the friction rows hold by their softness alone, up to their cone, which
// the sweeps converge on at the pace of that softness and which every
// step's slip moves again. Fitted in least squares to the slips of one
// motion that keeps the pressed contacts' normal distances, the pull-back
// asks only what the DOFs can give.

#include "rararerud_core/pipeline/constraints/buffer.hpp"

#include <Eigen/Cholesky>
#include <Eigen/Core>

#include <cstdint>
#include <vector>

namespace rararerud_collision::plugin {

class HeldSlipFit {
public:
    /// The most DOFs an island's fit solves for; a larger island's slips are pulled back as they are.
    static constexpr int kMostDofs = 48;

    /// Starts an island's fit over a model of `columns` DOFs.
    void begin(std::uint64_t columns);

    /// Asks `row`·δq to be `target`, its squared miss weighed by `weight`; a
    /// `kept` row's fitted value is read back by `fitted`, rows counted in the
    /// order they were kept.
    void ask(const rararerud_core::pipeline::constraints::buffer::PairDofRow& row, float weight, float target, bool kept);

    /// Whether the rows asked so far reach more DOFs than the fit solves for.
    bool overflowed() const { return overflowed_; }

    /// Solves the fit; false when the island has more DOFs than it solves for.
    bool solve();

    /// The fitted value of the `k`th kept row.
    float fitted(std::size_t k) const;

    /// How the last solve's kept rows' fitted values follow their targets,
    /// when every other row asks none: `fitted(k)` is the sum over kept rows
    /// `l` of `projection[k · kept + l]` times the target of `l`. The same
    /// rows give the same projection whatever their targets.
    void project(std::vector<float>& projection);

private:
    /// In double: `weight` multiplies a row's squared miss, entering the
    /// normal equations once (JᵀWJ), and the weights asked (100 for a normal
    /// row, 1 for a slide row) over `kUnseen` (1e-5) span seven digits, all
    /// of a float's.
    using Matrix = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kMostDofs, kMostDofs>;
    using Vector = Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kMostDofs, 1>;

    /// Asked row `r`'s value under `motion`.
    float value(std::size_t r, const Vector& motion) const;

    /// The island's index of DOF `dof`, given on first sight; -1 past the most.
    int local(std::uint64_t dof);

    struct Entry {
        int local = 0;
        float value = 0.0f;
    };

    std::vector<int> local_of_;
    std::vector<std::uint64_t> seen_;
    bool overflowed_ = false;
    /// The asked rows' entries, their targets and weights, row after row.
    std::vector<Entry> entries_;
    std::vector<std::size_t> row_ends_;
    std::vector<float> targets_;
    std::vector<float> weights_;
    /// The kept rows' indices among the asked ones.
    std::vector<std::size_t> kept_;
    Matrix normal_;
    Vector moment_;
    Vector motion_;
    /// A kept row's entries, dense, and the motion a unit target of it asks.
    Vector row_;
    Vector asked_;
    Eigen::LDLT<Matrix> factor_;
};

}  // namespace rararerud_collision::plugin
