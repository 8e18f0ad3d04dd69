#pragma once

// A decoded Gaussian-splat cloud: what the renderer draws, whichever file
// it came from.

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace splat_render {

/// The highest spherical-harmonic degree a cloud may carry.
inline constexpr std::uint32_t kMaxShDegree = 3;

/// Spherical-harmonic coefficients per colour channel at `degree`.
constexpr std::size_t sh_coefficients(std::uint32_t degree) { return std::size_t{degree + 1} * (degree + 1); }

/// A planar 3D Gaussian cloud. Every splat has a finite position, a unit
/// rotation, finite positive scales and an opacity in (0, 1].
struct PlanarGaussian3d {
    std::vector<Eigen::Vector3f> positions;
    std::vector<Eigen::Quaternionf> rotations;
    /// Standard deviations along the splat's own axes, in the cloud's units.
    std::vector<Eigen::Vector3f> scales;
    std::vector<float> opacities;
    std::uint32_t sh_degree = 0;
    /// Per splat `sh_coefficients(sh_degree)` RGB triples, coefficient-major.
    std::vector<float> sh;

    std::size_t size() const noexcept { return positions.size(); }
    /// Coefficient k of splat i, as RGB.
    Eigen::Vector3f sh_coefficient(std::size_t i, std::size_t k) const {
        const std::size_t at = (i * sh_coefficients(sh_degree) + k) * 3;
        return {sh[at], sh[at + 1], sh[at + 2]};
    }
};

/// The linear RGB colour of splat i seen along the unit `direction` from
/// the eye to the splat, clamped below at 0.
Eigen::Vector3f splat_color(const PlanarGaussian3d& cloud, std::size_t i, const Eigen::Vector3f& direction);

/// A splat as a file gives it, before the checks.
struct RawSplat {
    Eigen::Vector3f position;
    Eigen::Quaternionf rotation;
    Eigen::Vector3f scale;
    float opacity = 0.0f;
};

/// Why the splats of a file were dropped: each counted once, under the
/// first of its faults in this order.
struct DroppedSplats {
    std::size_t position = 0;
    std::size_t rotation = 0;
    std::size_t scale = 0;
    std::size_t opacity = 0;
    std::size_t coefficients = 0;

    std::size_t total() const { return position + rotation + scale + opacity + coefficients; }
};

/// Appends a splat and its coefficients to `cloud` when it can be drawn
/// (finite position, a finite rotation whose squared norm is at least the
/// smallest normal float, finite positive scales, an opacity in (0, 1] and
/// finite coefficients); returns false, counts its fault in `dropped` and
/// appends nothing otherwise. A rotation whose squared norm is within 1e-6
/// of 1 is kept as it is, any other is normalised.
bool append_splat(PlanarGaussian3d& cloud, const RawSplat& splat, const float* coefficients, DroppedSplats& dropped);

/// The one warning of a file that dropped some of its `count` splats,
/// naming how many for each fault; nothing when it dropped none.
void warn_dropped(std::string_view file, const DroppedSplats& dropped, std::size_t count);

}  // namespace splat_render
