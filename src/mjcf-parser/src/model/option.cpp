/*
 * Builds the scene descriptor's SimulateOption from the merged MJCF options, substituting a fixed
 * value for each scalar the model leaves unset. The scalars are read directly, while the
 * list-valued overrides pass through a helper that pads short lists to their full length. Override
 * friction and margin reach the result only when the override flag is Enable.
 */
#include "mjcf/model/option.hpp"

#include <algorithm>
#include <cmath>

namespace mjcf {
namespace {

// The list's first numbers over the fill-in values; none for an unset list.
template <std::size_t N>
std::optional<std::array<float, N>> filled(const std::optional<std::vector<float>>& list,
                                           std::array<float, N> values) {
    // An unset list stays unset, whereas an empty list yields the fill-in values unchanged.
    if (!list) return std::nullopt;
    // Copying stops at the shorter length: a friction list of {0.8} gives {0.8, 0.005, 0.0001},
    // and numbers past the N-th are dropped.
    std::copy_n(list->begin(), std::min(list->size(), N), values.begin());
    return values;
}

}  // namespace

std::optional<std::array<float, 2>> MjcfOption::o_solref() const { return filled<2>(o_solref_list, {0.02F, 1.0F}); }

std::optional<std::array<float, 5>> MjcfOption::o_solimp() const {
    return filled<5>(o_solimp_list, {0.9F, 0.95F, 0.001F, 0.5F, 2.0F});
}

std::optional<std::array<float, 3>> MjcfOption::o_friction() const {
    return filled<3>(o_friction_list, {1.0F, 0.005F, 0.0001F});
}

tarquen_scene_descriptor::physics::SimulateOption simulate_option(const std::optional<MjcfOption>& merged) {
    const MjcfOption option = merged.value_or(MjcfOption{});
    const Flag flag = option.flag.value_or(Flag{});
    // Only an explicit Disable counts. An unset flag compares unequal, so the feature it governs
    // stays on.
    auto disabled = [](const std::optional<FlagStat>& stat) { return stat == FlagStat::Disable; };
    tarquen_scene_descriptor::physics::SimulateOption out;
    out.timestep = static_cast<float>(option.timestep.value_or(0.002));
    out.gravity = option.gravity.value_or(std::array<float, 3>{0.0F, 0.0F, -9.81F});
    out.constraint_solver_iterations = option.iterations.value_or(100);
    // The scene descriptor holds the root of the written tolerance.
    out.constraint_solver_tolerance =
        option.tolerance ? static_cast<float>(std::sqrt(*option.tolerance)) : 0.0001F;
    out.sdf_iterations = option.sdf_iterations.value_or(10);
    out.sdf_initpoints = option.sdf_initpoints.value_or(40);
    out.disable_constraints = disabled(flag.constraint);
    out.disable_equality = disabled(flag.equality);
    out.disable_frictionloss = disabled(flag.frictionloss);
    out.disable_limit = disabled(flag.limit);
    out.disable_contacts = disabled(flag.contact);
    out.disable_gravity = disabled(flag.gravity);
    out.disable_actuators = disabled(flag.actuation);
    out.disable_damping = false;
    // Inverted against the lines above, because this field switches something on: it is true
    // unless refsafe is Disable.
    out.safty_damping_clamp = !disabled(flag.refsafe);
    if (flag.override_ == FlagStat::Enable) {
        out.override_friction = option.o_friction();
        out.override_contact_margin = option.o_margin.value_or(0.0F);
    }
    return out;
}

}  // namespace mjcf
