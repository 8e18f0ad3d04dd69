#pragma once

// Small records and keywords shared by several sections: the limit switch of
// joints, tendons and actuators, and the `<statistic>` section.

#include "mjcf/de_wrap/table.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mjcf {

/// The limit switch of joints, tendons and actuators; unset counts as `Auto`.
enum class LimitedType : std::uint8_t { False = 0, True = 1, Auto = 2 };

/// The extent and center of the initial model, as hints.
struct SceneStatistic {
    std::optional<float> extent;
    std::optional<std::array<float, 3>> center;
    std::string info;

    bool operator==(const SceneStatistic&) const = default;
};

constexpr auto mjcf_table(const SceneStatistic*) noexcept {
    return de_wrap::table<SceneStatistic>("SceneStatistic", MJCF_FIELD(SceneStatistic, extent, "@extent"),
                                          MJCF_FIELD(SceneStatistic, center, "@center"),
                                          MJCF_FIELD(SceneStatistic, info, "@__info"));
}

}  // namespace mjcf

namespace mjcf::de_wrap {

template <>
struct Keywords<LimitedType> {
    static constexpr std::array<std::string_view, 3> words{"false", "true", "auto"};
};

}  // namespace mjcf::de_wrap
