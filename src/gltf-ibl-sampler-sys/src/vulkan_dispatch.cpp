/*
 * Hands out the current Vulkan function table, which a DispatchOverride replaces with its own
 * table_ during its lifetime.
 */
#include "gltf_ibl_sampler_sys/vulkan_dispatch.hpp"

namespace IBLLib {
namespace {

const VulkanDispatch loader_table{};
const VulkanDispatch* current = &loader_table;

}  // namespace

const VulkanDispatch& vk() { return *current; }

DispatchOverride::DispatchOverride() : table_(*current), previous_(current) { current = &table_; }

// Nested overrides must end in reverse order of creation, or current is left pointing into a
// destroyed one.
DispatchOverride::~DispatchOverride() { current = previous_; }

}  // namespace IBLLib
