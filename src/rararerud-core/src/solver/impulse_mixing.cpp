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
    double norm = 0.0;
    float largest = 0.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = double(swept[i]) - start_[i];
        norm += f * f;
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
        float* df = df_.data() + oldest_ * n;
        float* dg = dg_.data() + oldest_ * n;
        for (std::size_t i = 0; i < n; ++i) {
            df[i] = (swept[i] - start_[i]) - f_[i];
            dg[i] = swept[i] - g_[i];
        }
        oldest_ = (oldest_ + 1) % kDepth;
        history_ = std::min(history_ + 1, kDepth);
    }
    for (std::size_t i = 0; i < n; ++i) {
        f_[i] = swept[i] - start_[i];
        g_[i] = swept[i];
    }
    last_norm_ = norm;
    if (history_ == 0) return false;

    // gamma minimises |f - dF gamma|; the mix is g - dG gamma.
    const auto m = Eigen::Index(history_);
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, 0, kDepth, kDepth> normal(m, m);
    Eigen::Matrix<double, Eigen::Dynamic, 1, 0, kDepth, 1> rhs(m);
    for (Eigen::Index a = 0; a < m; ++a) {
        const float* da = df_.data() + std::size_t(a) * n;
        double b = 0.0;
        for (std::size_t i = 0; i < n; ++i) b += double(da[i]) * f_[i];
        rhs[a] = b;
        for (Eigen::Index c = 0; c <= a; ++c) {
            const float* dc = df_.data() + std::size_t(c) * n;
            double s = 0.0;
            for (std::size_t i = 0; i < n; ++i) s += double(da[i]) * dc[i];
            normal(a, c) = normal(c, a) = s;
        }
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

float ImpulseMixing::mixed(std::size_t i) const {
    double x = g_[i];
    if (undo_) return float(x);
    for (std::size_t a = 0; a < history_; ++a) x -= gamma_[a] * dg_[a * rows_ + i];
    return float(x);
}

void ImpulseMixing::took() {
    plain_periods_ = 0;
    if (undo_) return;
    mixed_any_ = from_mix_ = true;
}

void ImpulseMixing::started(std::span<const float> impulses) { std::copy(impulses.begin(), impulses.end(), start_.begin()); }

bool ImpulseMixing::judged() const { return !mixed_any_ || plain_periods_ >= kPlainPeriodsJudged; }

}  // namespace rararerud_core::solver
