#pragma once

// The `<keyframe>` section: stored states, their number lists kept as
// written until the model's counts are known.

#include "mjcf/de_wrap/table.hpp"

#include <optional>
#include <string>
#include <vector>

namespace mjcf {

struct Key {
    std::optional<std::string> name;
    std::optional<float> time;
    /// A present but empty attribute is empty text, not unset.
    std::optional<std::string> qpos;
    std::optional<std::string> qvel;
    std::optional<std::string> ctrl;
    std::string info;
};

constexpr auto mjcf_table(const Key*) noexcept {
    return de_wrap::table<Key>("Key", MJCF_FIELD(Key, name, "@name"), MJCF_FIELD(Key, time, "@time"),
                               MJCF_FIELD(Key, qpos, "@qpos"), MJCF_FIELD(Key, qvel, "@qvel"),
                               MJCF_FIELD(Key, ctrl, "@ctrl"), MJCF_FIELD(Key, info, "@__info"));
}

/// No location of its own.
struct Keyframe {
    std::vector<Key> key;
};

constexpr auto mjcf_table(const Keyframe*) noexcept {
    return de_wrap::table<Keyframe>("Keyframe", MJCF_FIELD(Keyframe, key, "key"));
}

}  // namespace mjcf
