/*
 * Converts MJCF softness and damping numbers into the force models of the scene. Short lists are
 * first completed with defaults, then solref becomes a stiffness and damping pair and solimp a
 * checked impedance. Joint limits and geom contacts choose between a hard model and this impedance
 * model. Values out of bounds surface as compile errors.
 */
#include "mjcf2tsd/force.hpp"

#include <common_compiler/error.hpp>

#include <algorithm>

namespace mjcf2tsd::force {
namespace {

using common_compiler::LoadError;

// Overlays the given numbers on the defaults from the front and ignores those beyond N. For
// solimp, {0.8} gives {0.8, 0.95, 0.001, 0.5, 2}.
template <std::size_t N>
std::array<float, N> complete(const OptList& list, std::array<float, N> values) {
    if (list) std::copy_n(list->begin(), std::min(list->size(), N), values.begin());
    return values;
}

tsd_force::Impedance impedance(const std::array<float, 5>& values) {
    try {
        return tsd_force::Impedance::from(values);
    } catch (const tsd_force::ImpedanceBoundError& failure) {
        throw LoadError::compile(failure.what());
    }
}

}  // namespace

// Two positive numbers are a time constant and a damping ratio: t = 0.02 and z = 1 give x = 50, so
// stiffness 2500 and damping 100. Direct values are written negated in MJCF, so (-100, -5) gives
// stiffness 100 and damping 5.
tsd_force::StiffnessDamping spring_from_solref(float t, float z) {
    if (t > 0.0F && z > 0.0F) {
        const float x = 1.0F / (t * z);
        return {x * x, z * (2.0F * x)};
    }
    return {-t, -z};
}

std::array<float, 2> complete_solref(const OptList& solref, std::array<float, 2> defaults) {
    return complete<2>(solref, defaults);
}

std::array<float, 5> complete_solimp(const OptList& solimp) {
    return complete<5>(solimp, {0.9F, 0.95F, 0.001F, 0.5F, 2.0F});
}

tsd_force::ImpedanceSpring impedance_model(const OptList& solref, const OptList& solimp) {
    const auto pair = complete_solref(solref);
    return {spring_from_solref(pair[0], pair[1]), impedance(complete_solimp(solimp))};
}

tsd_force::ConstraintForceModel compile_joint_limit_force(std::optional<bool> hardlimit, const OptList& solreflimit,
                                                          const OptList& solimplimit) {
    if (hardlimit.value_or(false)) {
        // In hard mode the two solreflimit numbers are read as bounce and erp, with zero for a
        // missing one, and solimplimit is not used.
        const auto pair = complete_solref(solreflimit, {0.0F, 0.0F});
        // Written as a negated test so that NaN is rejected as well.
        if (!(pair[0] >= 0.0F && pair[1] >= 0.0F)) throw LoadError::compile("bounce and erp can not be negative");
        return {tsd_force::ConstraintForceModel::Hard{pair[0], pair[1]}};
    }
    return {tsd_force::ConstraintForceModel::Impedance{impedance_model(solreflimit, solimplimit)}};
}

tsd_force::ConstraintForceModel geom_contact(std::optional<bool> hard, std::optional<float> bounciness,
                                             std::optional<float> erp, const OptList& solref, const OptList& solimp) {
    if (hard.value_or(false)) return {tsd_force::ConstraintForceModel::Hard{bounciness.value_or(0.0F), erp.value_or(0.0F)}};
    return {tsd_force::ConstraintForceModel::Impedance{impedance_model(solref, solimp)}};
}

tsd_force::ImpedanceDamping friction_damping(const OptList& solreffriction, const OptList& solimpfriction) {
    const auto pair = complete_solref(solreffriction);
    const auto values = complete_solimp(solimpfriction);
    // Called only for its bounds check, which throws; the result is dropped because just the first
    // solimp number is stored.
    impedance(values);
    return {spring_from_solref(pair[0], pair[1]).d, values[0]};
}

std::optional<tsd_force::SpringDampCoeff> spring(const std::optional<std::array<float, 2>>& springdamper,
                                                 std::optional<float> stiffness, std::optional<float> damping) {
    // A springdamper takes precedence over stiffness and damping. {0.1, 0.5} is stored as
    // frequency 1 / (0.1 * 0.5) = 20 with ratio 0.5.
    if (springdamper) {
        const auto [t, z] = *springdamper;
        return tsd_force::SpringDampCoeff{tsd_force::SpringDampCoeff::FrequencyDampingRatio{{1.0F / (t * z), z}}};
    }
    const float s = stiffness.value_or(0.0F);
    const float c = damping.value_or(0.0F);
    // Explicit zeros count the same as absent values and give no spring. NaN is not equal to zero,
    // so it goes on to the checks below and throws.
    const bool none = stiffness ? (s == 0.0F && c == 0.0F) : (!damping || c == 0.0F);
    if (none) return std::nullopt;
    if (!(s >= 0.0F)) throw LoadError::compile("stiffness must be non-negative");
    if (!(c >= 0.0F)) throw LoadError::compile("damping must be non-negative");
    return tsd_force::SpringDampCoeff{tsd_force::SpringDampCoeff::StiffnessDamping{{s, c}}};
}

}  // namespace mjcf2tsd::force
