#include "mjcf/model/mujoco.hpp"

#include <vorrik_utils/merge.hpp>

namespace mjcf {

std::optional<Compiler> Mujoco::merged_compiler() const { return vorrik_utils::merge::merge_all(compiler); }

}  // namespace mjcf
