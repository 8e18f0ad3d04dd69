#pragma once

// A headless Vulkan device: instance, physical device (a real GPU when one
// exists, lavapipe otherwise), one graphics+compute queue, a timeline
// semaphore counting submissions, the memory allocator, the staging ring and
// the deferred destruction of released resources. A context is used from one
// thread at a time; several contexts may live in one process, one per thread.

#include "render_platform/gpu/device_core.hpp"
#include "render_platform/gpu/error.hpp"
#include "render_platform/gpu/format.hpp"
#include "render_platform/gpu/memory.hpp"
#include "render_platform/gpu/resources.hpp"
#include "render_platform/gpu/vk_call.hpp"

#include <vulkan/vulkan.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace render_platform::gpu {

class CommandRecorder;
class Frame;
class ShaderCompiler;
class PipelineCache;
class BindingCache;

struct ContextOptions {
    std::string label = "gpu";
    /// The Khronos validation layer, its messages logged and counted.
    bool validation = false;
    /// How many contexts the process will run at once; sizes lavapipe's thread count.
    std::uint32_t expected_contexts = 1;
    /// Apply the process settings (lavapipe threads, malloc thresholds) before the first device.
    bool process_settings = true;
    /// Presentation to a window: the instance extensions its surface needs, and whether a
    /// queue family of a physical device can present to it. When set, the device gets
    /// VK_KHR_swapchain and a queue that can present; unset, the context is headless.
    std::vector<std::string> instance_extensions;
    std::function<bool(VkInstance, VkPhysicalDevice, std::uint32_t)> can_present;
};

/// Binary semaphores a submission waits on and signals, for presentation.
struct SubmitSemaphores {
    VkSemaphore wait = VK_NULL_HANDLE;
    VkPipelineStageFlags2 wait_stages = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSemaphore signal = VK_NULL_HANDLE;
};

struct DeviceLimits {
    std::uint64_t min_uniform_offset_alignment = 0;
    std::uint64_t min_storage_offset_alignment = 0;
    std::uint32_t max_image_dimension_2d = 0;
    std::uint32_t max_image_array_layers = 0;
    std::uint32_t max_push_constants_size = 0;
    std::uint32_t max_bound_descriptor_sets = 0;
    std::uint64_t max_uniform_buffer_range = 0;
    std::uint64_t max_storage_buffer_range = 0;
    std::uint32_t max_compute_workgroup_invocations = 0;
    std::uint32_t max_compute_workgroup_size[3] = {0, 0, 0};
    std::uint32_t max_color_attachments = 0;
    std::uint32_t max_storage_textures_per_shader_stage = 0;
};

struct DeviceFeatures {
    bool external_memory_fd = false;
    bool texture_compression_bc = false;
    bool software = false;  // a CPU rasteriser such as lavapipe
};

/// The Vulkan objects underneath, for code that calls Vulkan itself.
struct RawVulkan {
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical_device = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    std::uint32_t queue_family = 0;
};

/// Texels read back to the CPU, tightly packed rows.
struct ImageData {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    Format format = Format::rgba8_unorm;
    std::vector<std::byte> bytes;
};

namespace detail {

struct PendingReadback;

}  // namespace detail

class GpuContext {
    struct Private {};

public:
    /// Throws `NoUsableDevice` when no driver or no device with the needed features exists.
    static std::unique_ptr<GpuContext> create(const ContextOptions& options = {});
    GpuContext(Private, const ContextOptions& options);
    ~GpuContext();
    GpuContext(const GpuContext&) = delete;
    GpuContext& operator=(const GpuContext&) = delete;

    const DeviceLimits& limits() const noexcept { return limits_; }
    const DeviceFeatures& features() const noexcept { return features_; }
    const std::string& device_name() const noexcept { return device_name_; }
    /// Format features of optimally tiled images.
    VkFormatFeatureFlags format_features(Format format) const;
    RawVulkan raw() const noexcept;
    CallGuard& calls() noexcept { return core_->calls; }
    bool device_lost() const noexcept { return core_->calls.device_lost(); }

    /// Validation-layer messages of warning and error severity seen so far.
    std::vector<std::string> validation_messages() const;

    Buffer create_buffer(const BufferDesc& desc);
    Image create_image(const ImageDesc& desc);
    Sampler create_sampler(const SamplerDesc& desc);
    /// An image that a swapchain owns, seen through a view of ours; the image itself is never destroyed here.
    Image borrow_image(VkImage image, const ImageDesc& desc);
    /// Takes ownership of a buffer and its bound memory: both are destroyed with the returned handle.
    Buffer adopt_buffer(VkBuffer buffer, VkDeviceMemory memory, const BufferDesc& desc);
    MemoryStats memory_stats() const { return core_->allocator->stats(); }

    /// Queues a copy into `buffer`, ordered before the commands recorded after it.
    void write_buffer(const Buffer& buffer, std::uint64_t offset, std::span<const std::byte> bytes);
    /// Queues a copy of tightly packed texels into one mip level of one layer.
    void write_image(const Image& image, std::uint32_t layer, std::span<const std::byte> bytes, std::uint32_t mip = 0);

    /// Starts recording a frame; one frame records at a time.
    Frame begin_frame();
    /// Submits the frame; returns the timeline value it signals.
    std::uint64_t submit(Frame& frame, const SubmitSemaphores& semaphores = {});
    bool presents() const noexcept { return presents_; }
    /// Runs `callback` from `poll` once all work submitted so far has finished.
    void on_submitted_work_done(std::function<void()> callback);
    /// Retires finished work (callbacks, read-backs, released resources); with `wait`, first
    /// blocks until every submission finished. True when nothing is in flight.
    bool poll(bool wait);
    std::uint64_t submitted_value() const noexcept { return submitted_; }
    /// True once the submission that signalled `value` finished.
    bool finished(std::uint64_t value) { return completed_value() >= value; }
    /// True while uploads queued outside a frame wait for the next submission.
    bool transfer_pending() const noexcept { return transfer_ != VK_NULL_HANDLE; }

    /// Reads one mip level of one layer after all work recorded so far; errors come back as values.
    Outcome<ImageData> read_image(const Image& image, std::uint32_t layer = 0, std::uint32_t mip = 0);
    Outcome<std::vector<std::byte>> read_buffer(const Buffer& buffer, std::uint64_t offset, std::uint64_t size);

    ShaderCompiler& shaders() noexcept { return *shaders_; }
    PipelineCache& pipelines() noexcept { return *pipelines_; }
    BindingCache& bindings() noexcept { return *bindings_; }

    // Used by the resources, frames and caches of this layer.
    VkDevice device() const noexcept { return core_->device; }
    const std::shared_ptr<detail::DeviceCore>& core() const noexcept { return core_; }
    void begin_label(VkCommandBuffer commands, std::string_view name) const;
    void end_label(VkCommandBuffer commands) const;
    /// Gives a Vulkan object its label as its debug-utils name (with validation on).
    void name_object(VkObjectType type, std::uint64_t handle, std::string_view label) const;
    /// Staging space for `size` bytes, valid until the next submission completes.
    std::pair<Buffer, std::uint64_t> stage(std::uint64_t size);
    VkCommandBuffer transfer_commands();
    void add_readback(std::unique_ptr<detail::PendingReadback> readback);
    std::uint64_t frame_count() const noexcept { return frames_; }

private:
    friend class CommandRecorder;
    friend class Frame;
    struct CommandSlot {
        VkCommandBuffer commands = VK_NULL_HANDLE;
        std::uint64_t value = 0;
    };
    struct StagingSpan {
        std::uint64_t start;
        std::uint64_t end;
        std::uint64_t value;
    };
    struct Callback {
        std::uint64_t value;
        std::function<void()> run;
    };

    void create_instance(const ContextOptions& options);
    void choose_device();
    void create_device();
    std::optional<std::uint32_t> queue_family(VkPhysicalDevice physical) const;
    VkCommandBuffer acquire_commands();
    std::uint64_t submit_commands(VkCommandBuffer frame_commands, const SubmitSemaphores& semaphores = {});
    std::uint64_t completed_value();
    void update_retire_tag() noexcept;
    void teardown() noexcept;
    static VKAPI_ATTR VkBool32 VKAPI_CALL on_validation(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                         VkDebugUtilsMessageTypeFlagsEXT types,
                                                         const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                         void* user);

    std::string label_;
    std::function<bool(VkInstance, VkPhysicalDevice, std::uint32_t)> can_present_;
    bool presents_ = false;
    std::shared_ptr<detail::DeviceCore> core_;
    VkQueue queue_ = VK_NULL_HANDLE;
    std::uint32_t queue_family_ = 0;
    VkSemaphore timeline_ = VK_NULL_HANDLE;
    VkCommandPool command_pool_ = VK_NULL_HANDLE;
    PFN_vkCmdBeginDebugUtilsLabelEXT begin_label_ = nullptr;
    PFN_vkCmdEndDebugUtilsLabelEXT end_label_ = nullptr;
    PFN_vkSetDebugUtilsObjectNameEXT name_object_ = nullptr;
    DeviceLimits limits_;
    DeviceFeatures features_;
    std::string device_name_;
    VkPhysicalDeviceMemoryProperties memory_properties_{};

    std::uint64_t submitted_ = 0;
    std::uint64_t completed_ = 0;
    std::uint64_t frames_ = 0;
    bool frame_open_ = false;
    CommandRecorder* open_recorder_ = nullptr;
    std::vector<CommandSlot> command_slots_;
    VkCommandBuffer transfer_ = VK_NULL_HANDLE;  // uploads queued while no frame records
    VkCommandBuffer frame_commands_ = VK_NULL_HANDLE;

    Buffer staging_;
    std::uint64_t staging_head_ = 0;
    // Oldest first; a kept vector, so a steady frame stages without allocating.
    std::vector<StagingSpan> staging_spans_;

    std::vector<Callback> callbacks_;
    std::vector<std::unique_ptr<detail::PendingReadback>> readbacks_;
    std::vector<std::unique_ptr<detail::PendingReadback>> finished_readbacks_;
    std::vector<std::function<void()>> ready_callbacks_;

    std::unique_ptr<ShaderCompiler> shaders_;
    std::unique_ptr<PipelineCache> pipelines_;
    std::unique_ptr<BindingCache> bindings_;
};

}  // namespace render_platform::gpu
