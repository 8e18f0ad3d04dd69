#pragma once

// The planner's only source of randomness: xoshiro256++ seeded by SplitMix64,
// so that a plan is reproducible from its seed alone.

#include <array>
#include <bit>
#include <cstdint>

namespace motion_planner {

/// One step of SplitMix64 from `state`: the output after adding its increment.
constexpr std::uint64_t splitmix64_next(std::uint64_t state) {
    std::uint64_t z = state + 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

class Xoshiro256pp {
public:
    explicit Xoshiro256pp(std::uint64_t seed = 0) { reseed(seed); }

    void reseed(std::uint64_t seed) {
        for (std::uint64_t i = 0; i < 4; ++i) s_[i] = splitmix64_next(seed + i * 0x9e3779b97f4a7c15ULL);
    }

    std::uint64_t next() {
        const std::uint64_t out = std::rotl(s_[0] + s_[3], 23) + s_[0];
        const std::uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = std::rotl(s_[3], 45);
        return out;
    }

    /// A 24-bit fraction in [0, 1).
    float next_fraction24() { return static_cast<float>(next() >> 40) * 0x1p-24f; }

    /// A 23-bit fraction in [0, 1): the top bits as the mantissa of [1, 2).
    float next_fraction23() {
        const auto bits = static_cast<std::uint32_t>(next() >> 41) | 0x3f800000u;
        return std::bit_cast<float>(bits) - 1.0f;
    }

    /// Uniform in [low, high) by the widening-multiply method; `Panic` when
    /// the range is empty.
    std::uint64_t uniform(std::uint64_t low, std::uint64_t high);

    const std::array<std::uint64_t, 4>& state() const { return s_; }

private:
    std::array<std::uint64_t, 4> s_{};
};

}  // namespace motion_planner
