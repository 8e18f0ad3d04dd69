/*
 * Fits one motion of an island's DOFs to weighted rows and their targets by least squares. `begin`
 * comes first, then each `ask`, then `solve`; `fitted` and `project` read what a successful solve
 * left in `motion_` and `factor_`. Rows lie end to end in `entries_`, `row_ends_` marking where
 * each stops, and use the island indices `local` gives out, so the matrices grow with the island
 * and not the model.
 */
#include "held_slip_fit.hpp"

#include "vorrik_utils/check.hpp"

namespace rararerud_collision::plugin {

namespace {

/// The share of the rows' mean square length per DOF, unweighed, added to
/// each DOF's diagonal: a motion the rows barely see (a chain lying straight
/// shortened by turning its joints) is left out rather than asked at any
/// size.
constexpr double kUnseen = 1e-5;

}  // namespace

void HeldSlipFit::begin(std::uint64_t columns) {
    if (local_of_.size() < columns) local_of_.resize(columns, -1);
    // Only the DOFs the last island reached are set back to -1, so a start costs that island's
    // size; this has to run before `seen_` is cleared.
    for (const std::uint64_t dof : seen_) local_of_[dof] = -1;
    seen_.clear();
    overflowed_ = false;
    entries_.clear();
    row_ends_.clear();
    targets_.clear();
    weights_.clear();
    kept_.clear();
}

int HeldSlipFit::local(std::uint64_t dof) {
    int& index = vorrik_utils::check::at(local_of_, dof);
    if (index >= 0) return index;
    // A 49th DOF gets no index and its entries are dropped; the flag then makes `solve` refuse the
    // island instead of fitting cut-off rows.
    if (seen_.size() >= static_cast<std::size_t>(kMostDofs)) {
        overflowed_ = true;
        return -1;
    }
    index = static_cast<int>(seen_.size());
    seen_.push_back(dof);
    return index;
}

void HeldSlipFit::ask(const rararerud_core::pipeline::constraints::buffer::PairDofRow& row, float weight, float target,
                      bool kept) {
    // Taken before this row's end is pushed, the size is still the row's own index.
    if (kept) kept_.push_back(row_ends_.size());
    rararerud_core::pipeline::constraints::buffer::for_each_entry(row, [&](std::uint64_t dof, float value) {
        const int index = local(dof);
        if (index >= 0 && value != 0.0f) entries_.push_back({index, value});
    });
    row_ends_.push_back(entries_.size());
    targets_.push_back(target);
    weights_.push_back(weight);
}

bool HeldSlipFit::solve() {
    if (overflowed_) return false;
    const auto n = static_cast<Eigen::Index>(seen_.size());
    normal_.setZero(n, n);
    moment_.setZero(n);
    double length = 0.0;
    std::size_t begin = 0;
    for (std::size_t r = 0; r < row_ends_.size(); ++r) {
        const std::size_t end = row_ends_[r];
        const double weight = weights_[r];
        for (std::size_t i = begin; i < end; ++i) {
            const Entry& e = entries_[i];
            const double value = e.value;
            length += value * value;
            moment_[e.local] += weight * value * targets_[r];
            for (std::size_t j = begin; j < end; ++j) normal_(e.local, entries_[j].local) += weight * value * entries_[j].value;
        }
        begin = end;
    }
    // Without DOFs each row is empty, so `value` gives 0 and never reads the stale `motion_`.
    if (n == 0) return true;
    // A single row of value 1, weight 1 and target 0.01 makes the diagonal 1.00001 and the motion
    // about 0.0099999.
    normal_.diagonal().array() += kUnseen * length / static_cast<double>(n);
    factor_.compute(normal_);
    if (factor_.info() != Eigen::Success) return false;
    motion_ = factor_.solve(moment_);
    return motion_.allFinite();
}

void HeldSlipFit::project(std::vector<float>& projection) {
    const auto n = static_cast<Eigen::Index>(seen_.size());
    const std::size_t kept = kept_.size();
    projection.assign(kept * kept, 0.0f);
    if (n == 0) return;
    // Each pass solves for a unit target on kept row `l` alone, reusing `factor_`, and fills
    // column `l`: with two kept rows, `l` = 1 writes elements 1 and 3.
    for (std::size_t l = 0; l < kept; ++l) {
        const std::size_t r = kept_[l];
        row_.setZero(n);
        for (std::size_t i = r == 0 ? 0 : row_ends_[r - 1]; i < row_ends_[r]; ++i) {
            row_[entries_[i].local] += static_cast<double>(weights_[r]) * entries_[i].value;
        }
        asked_ = factor_.solve(row_);
        for (std::size_t k = 0; k < kept; ++k) projection[k * kept + l] = value(kept_[k], asked_);
    }
}

float HeldSlipFit::fitted(std::size_t k) const { return value(vorrik_utils::check::at(kept_, k), motion_); }

float HeldSlipFit::value(std::size_t r, const Vector& motion) const {
    const std::size_t begin = r == 0 ? 0 : row_ends_[r - 1];
    double value = 0.0;
    for (std::size_t i = begin; i < row_ends_[r]; ++i) value += entries_[i].value * motion[entries_[i].local];
    return static_cast<float>(value);
}

}  // namespace rararerud_collision::plugin
