#pragma once

// The parameter lists of the row store. Both kinds of row keep theirs as the
// islanded system holds them, one list per field, so that rows in build
// order lend the lists to the system instead of being copied into it: a
// pile's rows then hold their parameters once.

#include "rararerud_core/algorithm/impulse_method/islanded_system.hpp"
#include "rararerud_core/algorithm/impulse_method/writers.hpp"
#include "rararerud_core/solver/types.hpp"

#include "vorrik_utils/mem/room.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rararerud_core::pipeline::constraints::buffer {

/// Unilateral row parameters, one list per field; a friction row's kind
/// names its normal row in build order.
struct UnilateralRowLists {
    std::vector<solver::UnilateralRowKind> kinds;
    std::vector<float> bounciness;
    std::vector<float> position_error;
    std::vector<float> inv_eff_mass_scale;
    std::vector<float> inv_eff_mass_add;
    std::vector<float> lambda_lower_bound;
    std::vector<float> lambda_upper_bound;

    std::size_t size() const noexcept { return kinds.size(); }

    void clear() noexcept {
        kinds.clear();
        for (std::vector<float>* list : float_lists()) list->clear();
    }

    /// Room for `rows` more rows.
    void make_room(std::size_t rows) {
        vorrik_utils::mem::make_room(kinds, kinds.size() + rows);
        for (std::vector<float>* list : float_lists()) vorrik_utils::mem::make_room(*list, list->size() + rows);
    }

    /// Inlined into the row append, which runs once per row.
    [[gnu::always_inline]] void push(const algorithm::impulse_method::UnilateralForceParams& p) {
        kinds.push_back(p.tangent_friction ? solver::UnilateralRowKind::coulomb_tangent(
                                                 p.tangent_friction->normal_jacobi_index, p.tangent_friction->friction)
                                           : solver::UnilateralRowKind::normal());
        bounciness.push_back(p.bounciness);
        position_error.push_back(p.velocity_bias);
        inv_eff_mass_scale.push_back(p.inv_eff_mass_scale);
        inv_eff_mass_add.push_back(p.inv_eff_mass_add);
        lambda_lower_bound.push_back(p.lambda_lower_bound);
        lambda_upper_bound.push_back(p.lambda_upper_bound);
    }

    /// Row `r`'s record, as it was pushed.
    algorithm::impulse_method::UnilateralForceParams at(std::size_t r) const {
        algorithm::impulse_method::UnilateralForceParams out;
        if (kinds[r].is_tangent()) {
            // Pushed from a four-byte build-order index.
            out.tangent_friction = algorithm::impulse_method::TangentFriction{
                static_cast<std::uint32_t>(kinds[r].normal_jacobi_index), kinds[r].friction};
        }
        out.bounciness = bounciness[r];
        out.velocity_bias = position_error[r];
        out.inv_eff_mass_scale = inv_eff_mass_scale[r];
        out.inv_eff_mass_add = inv_eff_mass_add[r];
        out.lambda_lower_bound = lambda_lower_bound[r];
        out.lambda_upper_bound = lambda_upper_bound[r];
        return out;
    }

    /// Exchanges every list with the system's own.
    void swap(algorithm::impulse_method::UnilateralConstraints& system) noexcept {
        kinds.swap(system.tangent_friction);
        bounciness.swap(system.bounciness);
        position_error.swap(system.position_error);
        inv_eff_mass_scale.swap(system.inv_eff_mass_scale);
        inv_eff_mass_add.swap(system.inv_eff_mass_add);
        lambda_lower_bound.swap(system.lambda_lower_bound);
        lambda_upper_bound.swap(system.lambda_upper_bound);
    }

private:
    std::array<std::vector<float>*, 6> float_lists() noexcept {
        return {&bounciness, &position_error, &inv_eff_mass_scale, &inv_eff_mass_add, &lambda_lower_bound,
                &lambda_upper_bound};
    }
};

/// Equality row parameters, one list per field, lent like the unilateral ones.
struct EqualityRowLists {
    std::vector<float> position_error;
    std::vector<float> inv_eff_mass_scale;
    std::vector<float> inv_eff_mass_add;

    std::size_t size() const noexcept { return position_error.size(); }

    void clear() noexcept {
        for (std::vector<float>* list : lists()) list->clear();
    }

    /// Room for `rows` more rows.
    void make_room(std::size_t rows) {
        for (std::vector<float>* list : lists()) vorrik_utils::mem::make_room(*list, list->size() + rows);
    }

    void push(const algorithm::impulse_method::ForceParams& p) {
        position_error.push_back(p.position_error);
        inv_eff_mass_scale.push_back(p.inv_eff_mass_scale);
        inv_eff_mass_add.push_back(p.inv_eff_mass_add);
    }

    /// Row `r`'s record, as it was pushed.
    algorithm::impulse_method::ForceParams at(std::size_t r) const {
        algorithm::impulse_method::ForceParams out;
        out.inv_eff_mass_scale = inv_eff_mass_scale[r];
        out.inv_eff_mass_add = inv_eff_mass_add[r];
        out.position_error = position_error[r];
        return out;
    }

    /// Exchanges every list with the system's own.
    void swap(algorithm::impulse_method::EqualityConstraints& system) noexcept {
        position_error.swap(system.position_error);
        inv_eff_mass_scale.swap(system.inv_eff_mass_scale);
        inv_eff_mass_add.swap(system.inv_eff_mass_add);
    }

private:
    std::array<std::vector<float>*, 3> lists() noexcept {
        return {&position_error, &inv_eff_mass_scale, &inv_eff_mass_add};
    }
};

}  // namespace rararerud_core::pipeline::constraints::buffer
