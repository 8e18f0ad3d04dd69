/*
 * Compiles the inertial data of a body into a mass, a position and a diagonal inertia with its
 * orientation. A diagonal is taken as given, whereas a full tensor is diagonalized and its
 * principal axes supply the orientation. Having neither is an error.
 */
#include "mjcf2tsd/body.hpp"

#include <common_compiler/error.hpp>
#include <phys_inertia/diagonalize.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

using common_compiler::LoadError;

std::string eigenvalues(const Eigen::Vector3f& values) {
    return vorrik_utils::format::list(values, [](float v) { return vorrik_utils::format::debug_f32(v); });
}

}  // namespace

tsd::physics::Inertia compile_inertia(const mjcf::Inertia& inertia, const CompileOptions& options,
                                      std::string_view body) {
    tsd::physics::Inertia out;
    // The diagonal wins if both forms are present, and only this branch reads the orientation
    // attributes.
    if (inertia.diaginertia) {
        const auto& d = *inertia.diaginertia;
        if (std::isnan(d[0]) || std::isnan(d[1]) || std::isnan(d[2])) {
            throw LoadError::compile(fmt::format("the diagonal inertia of body {} is not a number", body));
        }
        out.orientation = OrientationCompiler::compile(
            {inertia.quat, inertia.euler, inertia.axisangle, inertia.xyaxes, inertia.zaxis}, options, body);
        out.diag_inertia = Eigen::Vector3f(d[0], d[1], d[2]);
    } else if (inertia.fullinertia) {
        const auto& f = *inertia.fullinertia;
        Eigen::Matrix3f tensor;
        // MJCF lists the diagonal first and then xy, xz, yz: {1, 2, 3, 4, 5, 6} fills the rows 1 4
        // 5, 4 2 6 and 5 6 3. The tensor must be symmetric for the diagonalization.
        tensor << f[0], f[3], f[4], f[3], f[1], f[5], f[4], f[5], f[2];
        const phys_inertia::Diagonalization principal = phys_inertia::diagonalize(tensor);
        // A NaN eigenvalue fails the check too.
        if (!(principal.diagonal.array() > 0.0F).all()) {
            throw LoadError::compile(fmt::format("the inertia has non-positive eigenvalues:{} {}",
                                                 eigenvalues(principal.diagonal), inertia.info));
        }
        // Normalized so that rounding in the diagonalization does not leave a rotation of other
        // than unit length.
        out.orientation = principal.rotation.normalized();
        out.diag_inertia = principal.diagonal;
    } else {
        throw LoadError::compile(fmt::format("inertia missing: {}", inertia.info));
    }
    out.pos = Eigen::Vector3f(inertia.pos[0], inertia.pos[1], inertia.pos[2]);
    out.mass = inertia.mass;
    return out;
}

}  // namespace mjcf2tsd
