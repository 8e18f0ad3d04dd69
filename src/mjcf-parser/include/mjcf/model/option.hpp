#pragma once

// The `<option>` section with its `<flag>` child: time step, gravity, solver
// settings, the global contact overrides and the switches that turn parts of
// the simulation off.

#include "mjcf/de_wrap/table.hpp"

#include <tarquen_scene_descriptor/physics.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mjcf {

enum class FlagStat : std::uint8_t { Disable = 0, Enable = 1 };

struct Flag {
    std::optional<FlagStat> constraint;
    std::optional<FlagStat> equality;
    std::optional<FlagStat> frictionloss;
    std::optional<FlagStat> limit;
    std::optional<FlagStat> contact;
    std::optional<FlagStat> gravity;
    std::optional<FlagStat> actuation;
    std::optional<FlagStat> refsafe;
    std::optional<FlagStat> override_;
    std::string info;

    bool operator==(const Flag&) const = default;
};

constexpr auto mjcf_table(const Flag*) noexcept {
    return de_wrap::table<Flag>(
        "Flag", MJCF_FIELD(Flag, constraint, "@constraint"), MJCF_FIELD(Flag, equality, "@equality"),
        MJCF_FIELD(Flag, frictionloss, "@frictionloss"), MJCF_FIELD(Flag, limit, "@limit"),
        MJCF_FIELD(Flag, contact, "@contact"), MJCF_FIELD(Flag, gravity, "@gravity"),
        MJCF_FIELD(Flag, actuation, "@actuation"), MJCF_FIELD(Flag, refsafe, "@refsafe"),
        MJCF_FIELD(Flag, override_, "@override"), MJCF_FIELD(Flag, info, "@__info"));
}

/// The three override lists are kept as written; the accessors give them
/// their fixed sizes.
struct MjcfOption {
    std::optional<double> timestep;
    std::optional<std::array<float, 3>> gravity;
    std::optional<std::uint64_t> iterations;
    std::optional<double> tolerance;
    std::optional<Flag> flag;
    std::optional<std::vector<float>> o_solref_list;
    std::optional<std::vector<float>> o_solimp_list;
    std::optional<std::vector<float>> o_friction_list;
    std::optional<float> o_margin;
    std::string info;
    std::optional<std::uint64_t> sdf_iterations;
    std::optional<std::uint64_t> sdf_initpoints;

    bool operator==(const MjcfOption&) const = default;

    /// The list's first numbers, the rest filled with 0.02, 1; none unset.
    std::optional<std::array<float, 2>> o_solref() const;
    /// Filled with 0.9, 0.95, 0.001, 0.5, 2.
    std::optional<std::array<float, 5>> o_solimp() const;
    /// Filled with 1, 0.005, 0.0001.
    std::optional<std::array<float, 3>> o_friction() const;
};

constexpr auto mjcf_table(const MjcfOption*) noexcept {
    return de_wrap::table<MjcfOption>(
        "MjcfOption", MJCF_FIELD(MjcfOption, timestep, "@timestep"), MJCF_FIELD(MjcfOption, gravity, "@gravity"),
        MJCF_FIELD(MjcfOption, iterations, "@iterations"), MJCF_FIELD(MjcfOption, tolerance, "@tolerance"),
        MJCF_FIELD(MjcfOption, flag, "flag"), MJCF_FIELD(MjcfOption, o_solref_list, "@o_solref"),
        MJCF_FIELD(MjcfOption, o_solimp_list, "@o_solimp"), MJCF_FIELD(MjcfOption, o_friction_list, "@o_friction"),
        MJCF_FIELD(MjcfOption, o_margin, "@o_margin"), MJCF_FIELD(MjcfOption, info, "@__info"),
        MJCF_FIELD(MjcfOption, sdf_iterations, "@sdf_iterations"),
        MJCF_FIELD(MjcfOption, sdf_initpoints, "@sdf_initpoints"));
}

/// The simulation options of the merged sections, unset values at their
/// defaults (a document without `<option>` gives these). The overrides
/// apply only with `<flag override="enable">`. The contact-force override
/// built from `o_solref` and `o_solimp` is left to the compile.
tarquen_scene_descriptor::physics::SimulateOption simulate_option(const std::optional<MjcfOption>& merged);

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<FlagStat> {
    static constexpr std::array<std::string_view, 2> words{"disable", "enable"};
};

}  // namespace mjcf::de_wrap
