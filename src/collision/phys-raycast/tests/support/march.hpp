#pragma once

// Reference answers for ray tests: marching along the ray with an exact
// inside test, independent of the closed forms under test.

#include <Eigen/Core>

#include <cmath>
#include <optional>
#include <random>

namespace raycast_test {

/// The first parameter in [from, to] at which `inside(origin + t · direction)`
/// holds: samples every `step`, then bisects the step that enters. None when
/// no sample is inside, so a chord shorter than `step` can be missed.
template <class Inside>
std::optional<float> first_inside(const Inside& inside, const Eigen::Vector3f& origin, const Eigen::Vector3f& direction,
                                  float from, float to, float step) {
    const auto at = [&](float t) { return inside(Eigen::Vector3f(origin + t * direction)); };
    float outside_t = from;
    for (float t = from; t <= to + step; t += step) {
        const float sample = std::fmin(t, to);
        if (!at(sample)) {
            outside_t = sample;
            continue;
        }
        float inside_t = sample;
        for (int round = 0; round < 40; ++round) {
            const float mid = 0.5f * (outside_t + inside_t);
            if (at(mid)) {
                inside_t = mid;
            } else {
                outside_t = mid;
            }
        }
        return inside_t;
    }
    return std::nullopt;
}

/// `first_inside`, and when the march finds nothing, a march a thousand
/// times finer around `hint` (the answer under test), which finds chords
/// shorter than `step`, as where a ray clips an edge or a corner.
template <class Inside>
std::optional<float> first_inside_near(const Inside& inside, const Eigen::Vector3f& origin,
                                       const Eigen::Vector3f& direction, float from, float to, float step,
                                       std::optional<float> hint) {
    const std::optional<float> coarse = first_inside(inside, origin, direction, from, to, step);
    if (coarse || !hint) return coarse;
    return first_inside(inside, origin, direction, std::fmax(from, *hint - 4 * step), std::fmin(to, *hint + 4 * step),
                        step / 1000);
}

/// Directions for randomized rays: most uniform on the sphere, the rest along
/// an axis exactly or within 1e-5 of the y axis, where the closed forms take
/// their parallel branches.
inline Eigen::Vector3f random_direction(std::mt19937& rng) {
    std::normal_distribution<float> gauss;
    std::uniform_int_distribution<int> kind(0, 9);
    const int k = kind(rng);
    const float sign = gauss(rng) < 0.0f ? -1.0f : 1.0f;
    if (k == 0) return sign * Eigen::Vector3f::Unit(std::uniform_int_distribution<int>(0, 2)(rng));
    if (k == 1) return Eigen::Vector3f(1e-5f * gauss(rng), sign, 1e-5f * gauss(rng)).normalized();
    Eigen::Vector3f d(gauss(rng), gauss(rng), gauss(rng));
    return d.normalized();
}

}  // namespace raycast_test
