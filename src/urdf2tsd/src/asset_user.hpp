#pragma once

// Which element of a robot names an asset file, for the errors about it.

#include "urdf2tsd/robot.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace urdf2tsd {

/// The first element of `robot` naming `file`: "<mesh> of the <collision>
/// of link `base`", "<texture> of material `skin`"; none when no element does.
std::optional<std::string> element_naming(const urdf::Robot& robot, std::string_view file);

}  // namespace urdf2tsd
