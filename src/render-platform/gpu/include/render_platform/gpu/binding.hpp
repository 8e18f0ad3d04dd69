#pragma once

// Descriptor-set layouts and sets. Sets come from pools and are kept per
// layout and bound resources: a set is rebuilt only when its resources
// change, and one unused for a few frames goes back to its pool.

#include "render_platform/gpu/flags.hpp"
#include "render_platform/gpu/resources.hpp"

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <variant>
#include <vector>

namespace render_platform::gpu {

class GpuContext;

enum class BindingType : std::uint8_t {
    uniform_buffer,
    dynamic_uniform_buffer,
    storage_buffer,
    dynamic_storage_buffer,
    sampled_image,
    storage_image,
    sampler,
    combined_image_sampler,
};

struct BindingLayoutEntry {
    std::uint32_t binding = 0;
    BindingType type = BindingType::uniform_buffer;
    VkShaderStageFlags stages = VK_SHADER_STAGE_ALL;
    std::uint32_t count = 1;
    bool operator==(const BindingLayoutEntry&) const = default;
};

namespace detail {
struct DeviceCore;
struct LayoutState {
    std::shared_ptr<DeviceCore> core;
    VkDescriptorSetLayout layout = VK_NULL_HANDLE;
    std::vector<BindingLayoutEntry> entries;
    std::uint64_t id = 0;
    ~LayoutState();
};
}  // namespace detail

class BindGroupLayout {
public:
    BindGroupLayout() = default;
    explicit BindGroupLayout(std::shared_ptr<detail::LayoutState> state) : state_(std::move(state)) {}
    explicit operator bool() const noexcept { return state_ != nullptr; }
    VkDescriptorSetLayout handle() const noexcept { return state_->layout; }
    const std::vector<BindingLayoutEntry>& entries() const noexcept { return state_->entries; }
    std::uint64_t id() const noexcept { return state_->id; }

private:
    std::shared_ptr<detail::LayoutState> state_;
};

struct BufferBinding {
    Buffer buffer;
    std::uint64_t offset = 0;
    std::uint64_t size = VK_WHOLE_SIZE;
};

struct ImageSampler {
    ImageView view;
    Sampler sampler;
};

struct BindingResource {
    std::uint32_t binding = 0;
    std::variant<BufferBinding, ImageView, Sampler, ImageSampler> resource;
    std::uint32_t element = 0;  // index into an arrayed binding
};

class BindingCache {
public:
    /// Submissions a set may go unused before it returns to its pool. A
    /// windowed frame submits several times, and a set of a history pair is
    /// used every other frame: it must outlive two frames' submissions.
    static constexpr std::uint64_t keep_frames = 16;

    explicit BindingCache(GpuContext& context);
    ~BindingCache();
    BindingCache(const BindingCache&) = delete;
    BindingCache& operator=(const BindingCache&) = delete;

    /// The layout of these entries; the same entries give the same layout.
    BindGroupLayout layout(std::span<const BindingLayoutEntry> entries);
    /// A set of `layout` holding `resources`, reused while they are the same.
    VkDescriptorSet group(const BindGroupLayout& layout, std::span<const BindingResource> resources);
    /// Returns sets unused for `keep_frames` frames; called at each submission.
    void end_frame(std::uint64_t frame);
    std::size_t sets_built() const noexcept { return built_; }
    std::size_t live_sets() const noexcept { return groups_.size(); }

private:
    struct Group {
        BindGroupLayout layout;
        std::vector<std::uint64_t> key;
        std::vector<BindingResource> resources;  // keeps them alive while the set can be bound
        VkDescriptorSet set = VK_NULL_HANDLE;
        VkDescriptorPool pool = VK_NULL_HANDLE;
        std::uint64_t last_used = 0;
    };
    VkDescriptorSet allocate(const BindGroupLayout& layout, VkDescriptorPool& pool);

    GpuContext& context_;
    std::vector<BindGroupLayout> layouts_;
    std::unordered_multimap<std::uint64_t, Group> groups_;
    std::vector<VkDescriptorPool> pools_;
    std::vector<std::uint64_t> scratch_key_;
    std::uint64_t frame_ = 0;
    std::size_t built_ = 0;
};

/// Offsets of equally sized records in one dynamic uniform buffer.
class DynamicUniformWriter {
public:
    /// Slot stride: `record_size` rounded up to `alignment` (a power of two, at least 4).
    static std::uint64_t stride_for(std::uint64_t record_size, std::uint64_t alignment);

    DynamicUniformWriter(std::uint64_t record_size, std::uint64_t alignment);
    /// Appends one record; returns its dynamic offset.
    std::uint32_t push(std::span<const std::byte> record);
    void clear() noexcept { bytes_.clear(); }
    std::uint64_t stride() const noexcept { return stride_; }
    std::uint64_t record_size() const noexcept { return record_size_; }
    std::span<const std::byte> bytes() const noexcept { return bytes_; }

private:
    std::uint64_t record_size_;
    std::uint64_t stride_;
    std::vector<std::byte> bytes_;
};

}  // namespace render_platform::gpu
