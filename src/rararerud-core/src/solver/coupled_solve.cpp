#include "rararerud_core/solver/normal_blocks.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace rararerud_core::solver {

namespace {

// Active-set changes of one coupled solve before it falls back on sweeps.
constexpr std::size_t kSetChangesPerRow = 4;

// Per row: off its bounds, held at its lower bound or at its upper one.
enum class Held : std::uint8_t { kFree, kLower, kUpper };

// How a step of the free rows ended: at their solution, at a bound that now
// holds the row it stopped, or on a matrix that does not factor.
enum class Step : std::uint8_t { kReached, kStopped, kSingular };

// One coupled block's problem with its active sets. A friction row linked to
// a normal in the block is bounded by ±friction times that normal's impulse,
// and while held at its cone's edge it moves with the normal.
class CoupledProblem {
public:
    CoupledProblem(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper,
                   const float* x, const std::int8_t* link, const float* friction, CoupledFactor& factor)
        : k_(k), a_(a), w0_(w0), lower_(lower), upper_(upper), link_(link), friction_(friction), factor_(factor) {
        for (std::size_t p = 0; p < k; ++p) x0_[p] = y_[p] = x[p];
        clamp_to_bounds();
        for (std::size_t p = 0; p < k; ++p) {
            held_[p] = low(p) >= high(p) || y_[p] <= low(p) ? Held::kLower
                       : y_[p] >= high(p)                   ? Held::kUpper
                                                            : Held::kFree;
        }
    }

    // Moves the free rows towards where their w vanishes, as far as every
    // bound holds.
    Step step() {
        residuals(true);
        std::size_t m = 0;
        column_.fill(-1);
        for (std::size_t p = 0; p < k_; ++p) {
            if (held_[p] == Held::kFree) {
                column_[p] = std::int32_t(m);
                free_[m++] = std::uint32_t(p);
            }
        }
        if (m == 0) return Step::kReached;
        if (!solve_free_rows(m)) return Step::kSingular;
        std::array<double, kMaxBlockRows> dy{};
        for (std::size_t r = 0; r < m; ++r) dy[free_[r]] = d_[r];
        for (std::size_t e = 0; e < k_; ++e) {
            if (held_[e] != Held::kFree && link_[e] >= 0) dy[e] = edge(e) * double(friction_[e]) * dy[std::size_t(link_[e])];
        }
        double t = 1.0;
        std::size_t blocking = k_;
        for (std::size_t p = 0; p < k_; ++p) {
            if (held_[p] != Held::kFree) continue;
            // value + t slope stays >= 0.
            const auto limit = [&](double value, double slope) {
                if (!(slope < 0.0)) return;
                const double at = std::max(value, 0.0) / -slope;
                if (at < t) {
                    t = at;
                    blocking = p;
                }
            };
            if (link_[p] >= 0) {
                const std::size_t normal = std::size_t(link_[p]);
                const double cone = double(friction_[p]) * y_[normal], cone_slope = double(friction_[p]) * dy[normal];
                limit(cone - y_[p], cone_slope - dy[p]);
                limit(cone + y_[p], cone_slope + dy[p]);
            } else {
                limit(y_[p] - double(lower_[p]), dy[p]);
                limit(double(upper_[p]) - y_[p], -dy[p]);
            }
        }
        for (std::size_t p = 0; p < k_; ++p) y_[p] += t * dy[p];
        if (blocking == k_) return Step::kReached;
        const bool to_lower = std::abs(y_[blocking] - low(blocking)) <= std::abs(y_[blocking] - high(blocking));
        y_[blocking] = to_lower ? low(blocking) : high(blocking);
        held_[blocking] = to_lower ? Held::kLower : Held::kUpper;
        // A normal that came to rest on zero holds its friction rows there.
        if (link_[blocking] < 0 && to_lower && lower_[blocking] == 0.0f) {
            for (std::size_t e = 0; e < k_; ++e) {
                if (link_[e] == std::int8_t(blocking)) {
                    y_[e] = 0.0;
                    held_[e] = Held::kLower;
                }
            }
        }
        return Step::kStopped;
    }

    // At the free rows' solution: frees the held row whose w pulls it off
    // its bound most; false where none does (the block is solved).
    bool release() {
        residuals(false);
        std::size_t row = k_;
        double most = 0.0;
        for (std::size_t p = 0; p < k_; ++p) {
            if (held_[p] == Held::kFree || low(p) >= high(p)) continue;
            const double pull = held_[p] == Held::kLower ? -w_[p] : w_[p];
            if (pull > most) {
                most = pull;
                row = p;
            }
        }
        if (row == k_) return false;
        held_[row] = Held::kFree;
        return true;
    }

    void write(float* x) {
        clamp_to_bounds();
        for (std::size_t p = 0; p < k_; ++p) x[p] = float(y_[p]);
    }

private:
    std::size_t k_;
    const float* a_;
    const float* w0_;
    const float* lower_;
    const float* upper_;
    const std::int8_t* link_;
    const float* friction_;
    CoupledFactor& factor_;
    std::array<double, kMaxBlockRows> x0_{}, y_{}, w_{}, d_{};
    std::array<std::uint32_t, kMaxBlockRows> free_{};
    std::array<std::int32_t, kMaxBlockRows> column_{};
    std::array<Held, kMaxBlockRows> held_{};

    double low(std::size_t p) const {
        return link_[p] >= 0 ? -double(friction_[p]) * y_[std::size_t(link_[p])] : double(lower_[p]);
    }
    double high(std::size_t p) const {
        return link_[p] >= 0 ? double(friction_[p]) * y_[std::size_t(link_[p])] : double(upper_[p]);
    }
    // Each row into its bounds, the normals first: a linked row's bounds
    // follow its normal's clamped impulse.
    void clamp_to_bounds() {
        for (std::size_t p = 0; p < k_; ++p) {
            if (link_[p] < 0) y_[p] = std::clamp(y_[p], low(p), high(p));
        }
        for (std::size_t p = 0; p < k_; ++p) {
            if (link_[p] >= 0) y_[p] = std::clamp(y_[p], low(p), high(p));
        }
    }
    // The side of its cone a held linked row stands on.
    double edge(std::size_t p) const { return held_[p] == Held::kUpper ? 1.0 : -1.0; }

    // w of the free rows, or of the held ones: a step reads the one, a
    // release the other.
    void residuals(bool of_free_rows) {
        for (std::size_t p = 0; p < k_; ++p) {
            if ((held_[p] == Held::kFree) != of_free_rows) continue;
            double v = w0_[p];
            for (std::size_t q = 0; q < k_; ++q) v += double(a_[p * k_ + q]) * (y_[q] - x0_[q]);
            w_[p] = v;
        }
    }

    // d = the free rows' change that zeroes their w, the held linked rows
    // moving with their normals: LU with partial pivoting, as the links make
    // the matrix unsymmetric. The block's matrix is the same in every sweep
    // of a solve, so a factor of the same sets is kept and solved again.
    bool solve_free_rows(std::size_t m) {
        const std::uint32_t sets = set_pattern();
        if (factor_.sets != sets) {
            factor_.sets = CoupledFactor::kNone;
            if (!factor(m)) return false;
            factor_.sets = sets;
        }
        constexpr std::size_t s = kMaxBlockRows;
        const std::array<double, kMaxBlockRows * kMaxBlockRows>& f = factor_.lu;
        std::array<double, kMaxBlockRows> rhs{};
        for (std::size_t r = 0; r < m; ++r) rhs[r] = -w_[free_[r]];
        // The rows' swaps first: the multipliers are stored in the rows'
        // final order.
        for (std::size_t j = 0; j < m; ++j) std::swap(rhs[j], rhs[factor_.pivots[j]]);
        for (std::size_t j = 0; j < m; ++j) {
            for (std::size_t i = j + 1; i < m; ++i) rhs[i] -= f[i * s + j] * rhs[j];
        }
        for (std::size_t i = m; i-- > 0;) {
            double v = rhs[i];
            for (std::size_t c = i + 1; c < m; ++c) v -= f[i * s + c] * d_[c];
            d_[i] = v / f[i * s + i];
        }
        return true;
    }

    // Each row's set, two bits a row: what the free rows' matrix depends on.
    std::uint32_t set_pattern() const {
        std::uint32_t sets = 0;
        for (std::size_t p = 0; p < k_; ++p) sets |= std::uint32_t(held_[p]) << (2 * p);
        return sets;
    }

    bool factor(std::size_t m) {
        constexpr std::size_t s = kMaxBlockRows;
        std::array<double, kMaxBlockRows * kMaxBlockRows>& f = factor_.lu;
        for (std::size_t r = 0; r < m; ++r) {
            const std::size_t p = free_[r];
            for (std::size_t c = 0; c < m; ++c) f[r * s + c] = a_[p * k_ + free_[c]];
            for (std::size_t e = 0; e < k_; ++e) {
                if (held_[e] == Held::kFree || link_[e] < 0) continue;
                const std::int32_t c = column_[std::size_t(link_[e])];
                if (c >= 0) f[r * s + std::size_t(c)] += double(a_[p * k_ + e]) * edge(e) * double(friction_[e]);
            }
        }
        for (std::size_t j = 0; j < m; ++j) {
            std::size_t pivot = j;
            for (std::size_t i = j + 1; i < m; ++i) {
                if (std::abs(f[i * s + j]) > std::abs(f[pivot * s + j])) pivot = i;
            }
            if (!(std::abs(f[pivot * s + j]) > 1e-300)) return false;
            factor_.pivots[j] = std::uint8_t(pivot);
            if (pivot != j) {
                for (std::size_t c = 0; c < m; ++c) std::swap(f[j * s + c], f[pivot * s + c]);
            }
            for (std::size_t i = j + 1; i < m; ++i) {
                const double l = f[i * s + j] / f[j * s + j];
                for (std::size_t c = j + 1; c < m; ++c) f[i * s + c] -= l * f[j * s + c];
                f[i * s + j] = l;
            }
        }
        return true;
    }
};

}  // namespace

void solve_coupled(std::size_t k, const float* a, const float* w0, const float* lower, const float* upper, float* x,
                   const std::int8_t* link, const float* friction, CoupledFactor& factor) {
    CoupledProblem problem(k, a, w0, lower, upper, x, link, friction, factor);
    for (std::size_t change = 0; change < kSetChangesPerRow * k + 4; ++change) {
        const Step step = problem.step();
        if (step == Step::kSingular) break;
        if (step == Step::kStopped) continue;
        if (!problem.release()) {
            problem.write(x);
            return;
        }
    }
    solve_block(k, a, w0, lower, upper, x);
}

}  // namespace rararerud_core::solver
