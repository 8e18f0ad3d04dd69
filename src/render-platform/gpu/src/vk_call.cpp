/*
 * Queues results by call name and hands each out once, oldest first among equal names.
 */
#include "render_platform/gpu/vk_call.hpp"

#include <algorithm>

namespace render_platform::gpu {

void CallGuard::fail_next(std::string call, VkResult result) {
    const std::lock_guard lock(mutex_);
    pending_.emplace_back(std::move(call), result);
    armed_.store(true, std::memory_order_release);
}

std::optional<VkResult> CallGuard::take(std::string_view call) {
    // While nothing is queued the flag spares callers the mutex; taking the last entry clears it
    // again.
    if (!armed_.load(std::memory_order_acquire)) return std::nullopt;
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const auto& p) { return p.first == call; });
    if (it == pending_.end()) return std::nullopt;
    const VkResult result = it->second;
    pending_.erase(it);
    armed_.store(!pending_.empty(), std::memory_order_release);
    return result;
}

}  // namespace render_platform::gpu
