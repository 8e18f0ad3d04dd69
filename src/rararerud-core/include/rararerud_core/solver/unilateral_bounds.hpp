#pragma once

// The bounds of a contact or limit row's impulse given the impulses so far.

#include "rararerud_core/solver/types.hpp"

#include <vorrik_utils/check.hpp>

#include <span>
#include <utility>

namespace rararerud_core::solver {

/// Row `i` of `uni`'s bounds: a friction row's follow its normal's impulse
/// in `lambda` (its cone), any other row's are its own.
inline std::pair<float, float> unilateral_bounds(const UnilateralConstraintsView& uni, std::span<const float> lambda,
                                                 std::size_t i) {
    const UnilateralRowKind& kind = uni.tangent_friction[i];
    if (kind.is_tangent()) {
        vorrik_utils::check::matrix_index(kind.normal_jacobi_index < lambda.size());
        const float normal = lambda[kind.normal_jacobi_index];
        return {-(kind.friction * normal), kind.friction * normal};
    }
    return {uni.lambda_lower_bound[i], uni.lambda_upper_bound[i]};
}

}  // namespace rararerud_core::solver
