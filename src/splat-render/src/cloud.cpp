#include <splat_render/cloud.hpp>

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <limits>

namespace splat_render {
namespace {

// Real spherical-harmonic basis constants up to degree 3.
constexpr float kC0 = 0.28209479177387814f;
constexpr float kC1 = 0.4886025119029199f;
constexpr float kC2[] = {1.0925484305920792f, -1.0925484305920792f, 0.31539156525252005f, -1.0925484305920792f, 0.5462742152960396f};
constexpr float kC3[] = {-0.5900435899266435f, 2.890611442640554f, -0.4570457994644658f, 0.3731763325901154f,
                         -0.4570457994644658f, 1.445305721320277f, -0.5900435899266435f};

bool finite(const Eigen::Vector3f& v) { return v.allFinite(); }

/// A rotation whose squared norm is below the smallest normal float is too
/// small to normalise: its components are float subnormals or nearly so.
constexpr double kSmallestNorm2 = std::numeric_limits<float>::min();

}  // namespace

Eigen::Vector3f splat_color(const PlanarGaussian3d& cloud, std::size_t i, const Eigen::Vector3f& direction) {
    const auto c = [&](std::size_t k) { return cloud.sh_coefficient(i, k); };
    Eigen::Vector3f color = kC0 * c(0);
    if (cloud.sh_degree >= 1) {
        const float x = direction.x(), y = direction.y(), z = direction.z();
        color += -kC1 * y * c(1) + kC1 * z * c(2) - kC1 * x * c(3);
        if (cloud.sh_degree >= 2) {
            const float xx = x * x, yy = y * y, zz = z * z;
            color += kC2[0] * x * y * c(4) + kC2[1] * y * z * c(5) + kC2[2] * (2 * zz - xx - yy) * c(6) + kC2[3] * x * z * c(7) +
                     kC2[4] * (xx - yy) * c(8);
            if (cloud.sh_degree >= 3) {
                color += kC3[0] * y * (3 * xx - yy) * c(9) + kC3[1] * x * y * z * c(10) + kC3[2] * y * (4 * zz - xx - yy) * c(11) +
                         kC3[3] * z * (2 * zz - 3 * xx - 3 * yy) * c(12) + kC3[4] * x * (4 * zz - xx - yy) * c(13) +
                         kC3[5] * z * (xx - yy) * c(14) + kC3[6] * x * (xx - 3 * yy) * c(15);
            }
        }
    }
    return (color + Eigen::Vector3f::Constant(0.5f)).cwiseMax(0.0f);
}

bool append_splat(PlanarGaussian3d& cloud, const RawSplat& splat, const float* coefficients, DroppedSplats& dropped) {
    // In double, so that the squared norm of a small or large float rotation
    // neither underflows nor overflows and its normalised form rounds once.
    const Eigen::Vector4d rotation = splat.rotation.coeffs().cast<double>();
    const double norm2 = rotation.squaredNorm();
    const std::size_t floats = sh_coefficients(cloud.sh_degree) * 3;
    std::size_t* fault = nullptr;
    if (!finite(splat.position)) {
        fault = &dropped.position;
    } else if (!(std::isfinite(norm2) && norm2 >= kSmallestNorm2)) {
        fault = &dropped.rotation;
    } else if (!(finite(splat.scale) && (splat.scale.array() > 0.0f).all())) {
        fault = &dropped.scale;
    } else if (!(std::isfinite(splat.opacity) && splat.opacity > 0.0f && splat.opacity <= 1.0f)) {
        fault = &dropped.opacity;
    } else if (!std::all_of(coefficients, coefficients + floats, [](float c) { return std::isfinite(c); })) {
        fault = &dropped.coefficients;
    }
    if (fault != nullptr) {
        ++*fault;
        return false;
    }
    cloud.positions.push_back(splat.position);
    // A unit rotation is kept as it is, so that a cloud written and read
    // again comes back bit for bit: a normalised one is unit to well within
    // the tolerance.
    const bool unit = std::abs(norm2 - 1.0) <= 1e-6;
    cloud.rotations.push_back(unit ? splat.rotation : Eigen::Quaternionf((rotation / std::sqrt(norm2)).cast<float>()));
    cloud.scales.push_back(splat.scale);
    cloud.opacities.push_back(splat.opacity);
    cloud.sh.insert(cloud.sh.end(), coefficients, coefficients + floats);
    return true;
}

void warn_dropped(std::string_view file, const DroppedSplats& dropped, std::size_t count) {
    if (dropped.total() == 0) return;
    const std::pair<std::size_t, std::string_view> faults[] = {
        {dropped.position, "a position that is not finite"},
        {dropped.rotation, "a rotation that is not finite or too small to normalise"},
        {dropped.scale, "a zero, negative or non-finite scale"},
        {dropped.opacity, "an opacity outside (0, 1]"},
        {dropped.coefficients, "a colour coefficient that is not finite"},
    };
    std::string reasons;
    for (const auto& [n, what] : faults) {
        if (n == 0) continue;
        reasons += fmt::format("{}{} with {}", reasons.empty() ? "" : ", ", n, what);
    }
    vorrik_log::warn("splat_render", "{}: dropped {} of {} splats: {}", file, dropped.total(), count, reasons);
}

}  // namespace splat_render
