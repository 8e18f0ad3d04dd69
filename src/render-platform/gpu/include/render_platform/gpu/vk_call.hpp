#pragma once

// Every Vulkan call of the layer goes through `vk_call`: a failing result
// becomes a `VulkanError` naming the call, a lost device is remembered, and
// tests can make the next call of a given name fail.

#include "render_platform/gpu/error.hpp"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace render_platform::gpu {

class CallGuard {
public:
    /// The next call named `call` fails with `result` without reaching the driver.
    void fail_next(std::string call, VkResult result);
    std::optional<VkResult> take(std::string_view call);
    void note(VkResult result) noexcept {
        if (result == VK_ERROR_DEVICE_LOST) device_lost_.store(true, std::memory_order_relaxed);
    }
    bool device_lost() const noexcept { return device_lost_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> armed_{false};
    std::atomic<bool> device_lost_{false};
    std::mutex mutex_;
    std::vector<std::pair<std::string, VkResult>> pending_;
};

/// Runs `f` (returning a `VkResult`) unless a failure is injected; throws on a negative result.
template <class F>
VkResult vk_call(CallGuard& guard, const char* call, F&& f) {
    if (const auto injected = guard.take(call)) {
        guard.note(*injected);
        throw VulkanError(call, *injected);
    }
    const VkResult result = f();
    if (result < 0) {
        guard.note(result);
        throw VulkanError(call, result);
    }
    return result;
}

}  // namespace render_platform::gpu
