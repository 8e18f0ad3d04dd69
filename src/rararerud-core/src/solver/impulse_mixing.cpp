#include "rararerud_core/solver/impulse_mixing.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace rararerud_core::solver {

namespace {

// The stop judges a rate from the changes of two periods.
constexpr std::size_t kPlainPeriodsJudged = 2;

}  // namespace

void ImpulseMixing::start(std::span<const float> impulses) {
    const std::size_t rows = impulses.size();
    rows_ = rows;
    history_ = oldest_ = plain_periods_ = 0;
    first_ = true;
    mixed_any_ = from_mix_ = undo_ = given_up_ = false;
    last_norm_ = 0.0;
    start_.resize(rows);
    f_.resize(rows);
    g_.resize(rows);
    df_.resize(kDepth * rows);
    dg_.resize(kDepth * rows);
    started(impulses);
}

bool ImpulseMixing::wants_mix(std::span<const float> swept, float tolerance) {
    const std::size_t n = rows_;
    // This period's f, and the changes of f and g since the last period into
    // the column the next change replaces: kept only where the period shrank
    // |f|. g_ itself waits, as going back from a mix needs it.
    float* df = df_.data() + oldest_ * n;
    float* dg = dg_.data() + oldest_ * n;
    double norm = 0.0;
    float largest = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float f = swept[i] - start_[i];
        df[i] = f - f_[i];
        dg[i] = swept[i] - g_[i];
        f_[i] = f;
        const double wide = double(swept[i]) - start_[i];
        norm += wide * wide;
        largest = std::max(largest, std::abs(swept[i]));
    }
    norm = std::sqrt(norm);
    const bool first = first_;
    first_ = false;
    const bool shrank = !first && norm < last_norm_;
    ++plain_periods_;
    undo_ = false;
    if (given_up_) return false;
    if (from_mix_ && !shrank) {
        // g_ still holds where the sweeps stood before the mix.
        from_mix_ = false;
        given_up_ = undo_ = true;
        return true;
    }
    from_mix_ = false;
    if (first || !shrank) {
        history_ = oldest_ = 0;
    } else {
        oldest_ = (oldest_ + 1) % kDepth;
        history_ = std::min(history_ + 1, kDepth);
    }
    last_norm_ = norm;

    // gamma minimises |f - dF gamma|; the mix is g - dG gamma. The normal
    // equations' sums run over the rows as g_ takes this period's impulses.
    static_assert(kDepth == 2, "the sums below are written out for two columns");
    const float* d0 = df_.data();
    const float* d1 = df_.data() + n;
    double b0 = 0.0, b1 = 0.0, d00 = 0.0, d10 = 0.0, d11 = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        g_[i] = swept[i];
        if (history_ == 0) continue;
        const double f = f_[i];
        const double a0 = d0[i];
        b0 += a0 * f;
        d00 += a0 * a0;
        if (history_ == 1) continue;
        const double a1 = d1[i];
        b1 += a1 * f;
        d10 += a1 * a0;
        d11 += a1 * a1;
    }
    if (history_ == 0) return false;
    const auto m = Eigen::Index(history_);
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kDepth, kDepth> normal(m, m);
    Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kDepth, 1> rhs(m);
    normal(0, 0) = d00;
    rhs[0] = b0;
    if (m == 2) {
        normal(1, 0) = normal(0, 1) = d10;
        normal(1, 1) = d11;
        rhs[1] = b1;
    }
    // Nearly parallel changes leave the least squares ill-posed: a relative
    // ridge keeps the step bounded.
    normal.diagonal() *= 1.0 + 1e-8;
    const Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kDepth, 1> gamma = normal.ldlt().solve(rhs);
    if (!gamma.allFinite()) {
        history_ = oldest_ = 0;
        return false;
    }
    gamma_.fill(0.0);
    for (Eigen::Index a = 0; a < m; ++a) gamma_[std::size_t(a)] = gamma[a];
    const float allowed = tolerance * largest;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(mixed(i) - swept[i]) > allowed) return true;
    }
    return false;
}

void ImpulseMixing::took() {
    plain_periods_ = 0;
    if (undo_) return;
    mixed_any_ = from_mix_ = true;
}

void ImpulseMixing::started(std::span<const float> impulses) { std::copy(impulses.begin(), impulses.end(), start_.begin()); }

bool ImpulseMixing::judged() const { return !mixed_any_ || plain_periods_ >= kPlainPeriodsJudged; }

}  // namespace rararerud_core::solver
