#include "mjcf/model/mujoco.hpp"

#include <vorrik_utils/merge.hpp>

namespace mjcf {

std::optional<Compiler> Mujoco::merged_compiler() const { return vorrik_utils::merge::merge_all(compiler); }

void Mujoco::validate() const {
    for (const Asset& section : asset) section.validate();
}

}  // namespace mjcf
