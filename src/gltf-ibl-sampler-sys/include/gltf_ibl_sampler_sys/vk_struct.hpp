#pragma once

#include <vulkan/vulkan.h>

namespace IBLLib {

/// A zero-filled Vulkan structure with its type tag set.
template <class T>
T vkStruct(VkStructureType type) {
    T value{};
    value.sType = type;
    return value;
}

}  // namespace IBLLib
