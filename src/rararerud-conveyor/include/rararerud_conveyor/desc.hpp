#pragma once

// A conveyor as the scene declares it: one instance of the generic plug-in
// "rararerud.conveyor", its settings given as text.

#include <tarquen_scene_descriptor/extension.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rararerud_conveyor {

/// The plug-in whose instances are conveyors.
inline constexpr std::string_view kConveyorPluginName = "rararerud.conveyor";

/// A belt moving along `axis`, or a roller spinning about it.
enum class ConveyorKind : std::uint8_t { Straight = 0, Circular = 1 };

struct ConveyorDesc {
    std::string body;
    std::string joint;
    std::string name;
    /// Belt direction or roller axis, in the body link's frame.
    std::array<float, 3> axis{1.0f, 0.0f, 0.0f};
    /// A point on the roller's axis, in the body link's frame.
    std::array<float, 3> rollpos{0.0f, 0.0f, 0.0f};
    float gain = 1.0f;
    ConveyorKind kind = ConveyorKind::Straight;

    /// Reads "body", "type", "joint", "axis", "rollpos" and "gain"; other
    /// keys are ignored. Throws `CompileError` for a missing or bad value.
    static ConveyorDesc from_plug(const tarquen_scene_descriptor::extension::PluginInstance& instance);
};

/// The first three white-space separated pieces of `text` as numbers;
/// further pieces are ignored. Throws `CompileError` naming `key` for fewer
/// pieces or a piece that is not a number.
std::array<float, 3> parse_vec3(std::string_view key, std::string_view text);

}  // namespace rararerud_conveyor
