/*
 * Each table slot starts out as the address of the loader's exported function, so a call made
 * through vk() normally costs one extra pointer load and ends in the same place as a direct call.
 * A DispatchOverride puts its own editable table in force for its lifetime, then hands control
 * back to the earlier one. Its fail() turns a pointer to a table member into that slot's function
 * pointer type, picks a stub with the same signature, and stores it in the slot. The slots it
 * leaves alone keep forwarding as before, so a run proceeds normally up to the chosen call.
 */
#pragma once

// The Vulkan entry points the sampler calls, as one table. Production code
// calls through vk(); tests replace single entries with DispatchOverride to
// inject a failure into one named call.

#include <vulkan/vulkan.h>

#include <type_traits>

namespace IBLLib {

// The members carry the names of the global functions, so the leading :: in each initialiser
// matters: without it the name would find the member itself and the slot would be initialised from
// its own indeterminate value. The initialisers also need the prototypes declared by vulkan.h and
// a loader that exports them at link time. A Vulkan call that bypasses this table cannot be
// intercepted by a test, so a newly used entry point needs a slot here.
struct VulkanDispatch {
    PFN_vkEnumerateInstanceLayerProperties vkEnumerateInstanceLayerProperties = ::vkEnumerateInstanceLayerProperties;
    PFN_vkCreateInstance vkCreateInstance = ::vkCreateInstance;
    PFN_vkDestroyInstance vkDestroyInstance = ::vkDestroyInstance;
    PFN_vkEnumeratePhysicalDevices vkEnumeratePhysicalDevices = ::vkEnumeratePhysicalDevices;
    PFN_vkGetPhysicalDeviceProperties vkGetPhysicalDeviceProperties = ::vkGetPhysicalDeviceProperties;
    PFN_vkGetPhysicalDeviceFeatures vkGetPhysicalDeviceFeatures = ::vkGetPhysicalDeviceFeatures;
    PFN_vkGetPhysicalDeviceMemoryProperties vkGetPhysicalDeviceMemoryProperties = ::vkGetPhysicalDeviceMemoryProperties;
    PFN_vkGetPhysicalDeviceQueueFamilyProperties vkGetPhysicalDeviceQueueFamilyProperties =
        ::vkGetPhysicalDeviceQueueFamilyProperties;
    PFN_vkCreateDevice vkCreateDevice = ::vkCreateDevice;
    PFN_vkDestroyDevice vkDestroyDevice = ::vkDestroyDevice;
    // This function returns void and therefore has no failure to inject; fail() does not compile
    // for it.
    PFN_vkGetDeviceQueue vkGetDeviceQueue = ::vkGetDeviceQueue;

    PFN_vkCreateCommandPool vkCreateCommandPool = ::vkCreateCommandPool;
    PFN_vkDestroyCommandPool vkDestroyCommandPool = ::vkDestroyCommandPool;
    PFN_vkAllocateCommandBuffers vkAllocateCommandBuffers = ::vkAllocateCommandBuffers;
    PFN_vkFreeCommandBuffers vkFreeCommandBuffers = ::vkFreeCommandBuffers;
    PFN_vkBeginCommandBuffer vkBeginCommandBuffer = ::vkBeginCommandBuffer;
    PFN_vkEndCommandBuffer vkEndCommandBuffer = ::vkEndCommandBuffer;
    PFN_vkCreateDescriptorPool vkCreateDescriptorPool = ::vkCreateDescriptorPool;
    PFN_vkDestroyDescriptorPool vkDestroyDescriptorPool = ::vkDestroyDescriptorPool;
    PFN_vkCreatePipelineCache vkCreatePipelineCache = ::vkCreatePipelineCache;
    PFN_vkDestroyPipelineCache vkDestroyPipelineCache = ::vkDestroyPipelineCache;
    PFN_vkGetPipelineCacheData vkGetPipelineCacheData = ::vkGetPipelineCacheData;

    PFN_vkCreateFence vkCreateFence = ::vkCreateFence;
    PFN_vkDestroyFence vkDestroyFence = ::vkDestroyFence;
    PFN_vkQueueSubmit vkQueueSubmit = ::vkQueueSubmit;
    PFN_vkWaitForFences vkWaitForFences = ::vkWaitForFences;
    PFN_vkQueueWaitIdle vkQueueWaitIdle = ::vkQueueWaitIdle;

    PFN_vkCreateBuffer vkCreateBuffer = ::vkCreateBuffer;
    PFN_vkDestroyBuffer vkDestroyBuffer = ::vkDestroyBuffer;
    PFN_vkGetBufferMemoryRequirements vkGetBufferMemoryRequirements = ::vkGetBufferMemoryRequirements;
    PFN_vkBindBufferMemory vkBindBufferMemory = ::vkBindBufferMemory;
    PFN_vkCreateImage vkCreateImage = ::vkCreateImage;
    PFN_vkDestroyImage vkDestroyImage = ::vkDestroyImage;
    PFN_vkGetImageMemoryRequirements vkGetImageMemoryRequirements = ::vkGetImageMemoryRequirements;
    PFN_vkBindImageMemory vkBindImageMemory = ::vkBindImageMemory;
    // Buffers and images draw their memory from this one slot, so failing it hits whichever
    // allocation comes first in the run.
    PFN_vkAllocateMemory vkAllocateMemory = ::vkAllocateMemory;
    PFN_vkFreeMemory vkFreeMemory = ::vkFreeMemory;
    PFN_vkMapMemory vkMapMemory = ::vkMapMemory;
    PFN_vkUnmapMemory vkUnmapMemory = ::vkUnmapMemory;
    PFN_vkCreateImageView vkCreateImageView = ::vkCreateImageView;
    PFN_vkDestroyImageView vkDestroyImageView = ::vkDestroyImageView;
    PFN_vkCreateSampler vkCreateSampler = ::vkCreateSampler;
    PFN_vkDestroySampler vkDestroySampler = ::vkDestroySampler;

    PFN_vkCreateShaderModule vkCreateShaderModule = ::vkCreateShaderModule;
    PFN_vkDestroyShaderModule vkDestroyShaderModule = ::vkDestroyShaderModule;
    PFN_vkCreateDescriptorSetLayout vkCreateDescriptorSetLayout = ::vkCreateDescriptorSetLayout;
    PFN_vkDestroyDescriptorSetLayout vkDestroyDescriptorSetLayout = ::vkDestroyDescriptorSetLayout;
    PFN_vkAllocateDescriptorSets vkAllocateDescriptorSets = ::vkAllocateDescriptorSets;
    PFN_vkUpdateDescriptorSets vkUpdateDescriptorSets = ::vkUpdateDescriptorSets;
    PFN_vkCreatePipelineLayout vkCreatePipelineLayout = ::vkCreatePipelineLayout;
    PFN_vkDestroyPipelineLayout vkDestroyPipelineLayout = ::vkDestroyPipelineLayout;
    PFN_vkCreateGraphicsPipelines vkCreateGraphicsPipelines = ::vkCreateGraphicsPipelines;
    PFN_vkDestroyPipeline vkDestroyPipeline = ::vkDestroyPipeline;
    PFN_vkCreateRenderPass vkCreateRenderPass = ::vkCreateRenderPass;
    PFN_vkDestroyRenderPass vkDestroyRenderPass = ::vkDestroyRenderPass;
    PFN_vkCreateFramebuffer vkCreateFramebuffer = ::vkCreateFramebuffer;
    PFN_vkDestroyFramebuffer vkDestroyFramebuffer = ::vkDestroyFramebuffer;

    // The command-recording entries from here on return void. A test that wants to observe or
    // suppress them assigns its own function of the matching type through
    // DispatchOverride::table().
    PFN_vkCmdPipelineBarrier vkCmdPipelineBarrier = ::vkCmdPipelineBarrier;
    PFN_vkCmdCopyBufferToImage vkCmdCopyBufferToImage = ::vkCmdCopyBufferToImage;
    PFN_vkCmdCopyImageToBuffer vkCmdCopyImageToBuffer = ::vkCmdCopyImageToBuffer;
    PFN_vkCmdBlitImage vkCmdBlitImage = ::vkCmdBlitImage;
    PFN_vkCmdSetScissor vkCmdSetScissor = ::vkCmdSetScissor;
    PFN_vkCmdClearAttachments vkCmdClearAttachments = ::vkCmdClearAttachments;
    PFN_vkCmdBeginRenderPass vkCmdBeginRenderPass = ::vkCmdBeginRenderPass;
    PFN_vkCmdEndRenderPass vkCmdEndRenderPass = ::vkCmdEndRenderPass;
    PFN_vkCmdBindDescriptorSets vkCmdBindDescriptorSets = ::vkCmdBindDescriptorSets;
    PFN_vkCmdBindPipeline vkCmdBindPipeline = ::vkCmdBindPipeline;
    PFN_vkCmdPushConstants vkCmdPushConstants = ::vkCmdPushConstants;
    PFN_vkCmdDraw vkCmdDraw = ::vkCmdDraw;
};

/// The table in force: the loader's entry points unless a test overrides.
const VulkanDispatch& vk();

namespace detail {
// Declared but not defined, so that naming a slot whose function does not return VkResult, such as
// vkDestroyDevice, stops at compile time.
template <class Pfn>
struct Returning;
// VKAPI_PTR and VKAPI_CALL-style conventions are part of a function's type on some platforms;
// repeating the convention here and on call() keeps the stub's address assignable to the slot.
template <class... Args>
struct Returning<VkResult(VKAPI_PTR*)(Args...)> {
    // The result is a template argument because a plain function pointer carries no state: each
    // code gets its own function with the value built in.
    template <VkResult result>
    static VkResult VKAPI_PTR call(Args...) {
        // The arguments are ignored, output pointers included, so a handle the caller passed for
        // creation keeps the value it had before the call.
        return result;
    }
};
// Recovers the slot's type from a pointer to member: &VulkanDispatch::vkCreateFence has type
// PFN_vkCreateFence VulkanDispatch::*, and type becomes PFN_vkCreateFence.
template <class Member>
struct MemberType;
template <class T>
struct MemberType<T VulkanDispatch::*> {
    using type = T;
};
}  // namespace detail

/// Test seam: while alive, vk() is a copy of the previous table that the
/// test may edit; the previous table comes back on destruction. Meant for
/// one test thread while no run is in flight.
class DispatchOverride {
public:
    DispatchOverride();
    ~DispatchOverride();
    // Copying is ruled out because two objects would each try to restore the same previous table.
    DispatchOverride(const DispatchOverride&) = delete;
    DispatchOverride& operator=(const DispatchOverride&) = delete;

    // The reference points into this object and must not be used after the override ends.
    VulkanDispatch& table() { return table_; }

    /// Makes the named call return `result` without reaching the driver.
    template <auto member, VkResult result>
    void fail() {
        using Pfn = typename detail::MemberType<decltype(member)>::type;
        // Both arguments are fixed at compile time, as in fail<&VulkanDispatch::vkCreateFence,
        // VK_ERROR_OUT_OF_HOST_MEMORY>(). Passing VK_SUCCESS would report success while writing no
        // output.
        table_.*member = &detail::Returning<Pfn>::template call<result>;
    }

private:
    VulkanDispatch table_;
    // Not owned. The table it points to has to outlive this object, so nested overrides must end
    // in the reverse order of their creation.
    const VulkanDispatch* previous_;
};

}  // namespace IBLLib
