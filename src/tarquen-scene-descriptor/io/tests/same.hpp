#pragma once

#include "tarquen_scene_descriptor/tools/same.hpp"

namespace tsd_test {

using tarquen_scene_descriptor::tools::same::same;

}  // namespace tsd_test
