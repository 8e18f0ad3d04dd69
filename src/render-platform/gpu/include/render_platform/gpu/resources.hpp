#pragma once

// Buffers, images, views and samplers. Each is a reference-counted handle;
// when the last reference goes, the Vulkan objects are handed to the context,
// which destroys them once every frame recorded before that moment finished.

#include "render_platform/gpu/flags.hpp"
#include "render_platform/gpu/format.hpp"
#include "render_platform/gpu/memory.hpp"

#include <vulkan/vulkan.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace render_platform::gpu {


/// What a buffer is used for, as bits: the Vulkan usages it is made with.
enum class BufferUsage : std::uint32_t {
    none = 0,
    vertex = 1u << 0,
    index = 1u << 1,
    uniform = 1u << 2,
    storage = 1u << 3,
    indirect = 1u << 4,
    copy_src = 1u << 5,
    copy_dst = 1u << 6,
};
/// Buffer usages combine with `|` and are tested with `has`.
template <>
struct is_flag_enum<BufferUsage> : std::true_type {};

/// What `GpuContext::create_buffer` makes.
struct BufferDesc {
    /// The buffer's debug name (seen by the validation layer and tools).
    std::string label;
    /// In bytes.
    std::uint64_t size = 0;
    /// The uses the buffer will see; copies from and to it are always allowed.
    BufferUsage usage = BufferUsage::none;
    /// Device memory, or host-visible memory mapped for writing or reading.
    MemoryLocation location = MemoryLocation::device;
    /// Memory of its own, exportable as an opaque POSIX file descriptor.
    bool exportable = false;
};

/// What an image is used for, as bits: the Vulkan usages it is made with.
enum class ImageUsage : std::uint32_t {
    none = 0,
    sampled = 1u << 0,
    storage = 1u << 1,
    color_attachment = 1u << 2,
    depth_attachment = 1u << 3,
    copy_src = 1u << 4,
    copy_dst = 1u << 5,
};
/// Image usages combine with `|` and are tested with `has`.
template <>
struct is_flag_enum<ImageUsage> : std::true_type {};

/// A 2D image, an array of 2D layers, or a cube of six layers.
enum class ImageKind : std::uint8_t { d2, d2_array, cube };

/// What `GpuContext::create_image` makes.
struct ImageDesc {
    /// The image's debug name (seen by the validation layer and tools).
    std::string label;
    /// In texels, at mip level 0.
    std::uint32_t width = 1;
    /// In texels, at mip level 0.
    std::uint32_t height = 1;
    std::uint32_t layers = 1;  // a cube has 6
    /// Mip levels, 1 to `kMaxMipLevels`.
    std::uint32_t mip_levels = 1;
    /// The texel format, which the device must support for every usage asked.
    Format format = Format::rgba8_unorm;
    /// How views of the whole image see its layers.
    ImageKind kind = ImageKind::d2;
    /// The uses the image will see; copies from and to it are always allowed.
    ImageUsage usage = ImageUsage::none;
};

/// How a recorded command is about to use a resource; the barrier helper turns
/// the change from the previous use into a pipeline barrier.
enum class Access : std::uint8_t {
    none,
    vertex,
    index,
    indirect,
    uniform,
    sampled,
    storage_read,
    storage_write,
    color_attachment,
    depth_attachment,
    copy_src,
    copy_dst,
    host_read,
    present,  // handed to the presentation engine
};

/// The most mip levels an image has (a side of 32768 pixels).
inline constexpr std::uint32_t kMaxMipLevels = 16;

namespace detail {

struct DeviceCore;

struct UseState {
    Access last = Access::none;
    VkImageLayout layout = VK_IMAGE_LAYOUT_UNDEFINED;
    friend bool operator==(const UseState&, const UseState&) = default;
};

struct BufferState {
    std::shared_ptr<DeviceCore> core;
    VkBuffer buffer = VK_NULL_HANDLE;
    Allocation allocation;
    VkDeviceMemory adopted_memory = VK_NULL_HANDLE;
    BufferDesc desc;
    std::uint64_t id = 0;
    UseState use;
    ~BufferState();
};

struct ImageState {
    std::shared_ptr<DeviceCore> core;
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;  // the whole image, of the image's kind
    Allocation allocation;
    bool borrowed = false;  // owned by a swapchain: only the view is ours
    ImageDesc desc;
    std::uint64_t id = 0;
    /// By mip level (all layers of a level alike), so that one level can be
    /// read while another is written.
    std::array<UseState, kMaxMipLevels> levels;
    ~ImageState();
};

struct ViewState {
    std::shared_ptr<ImageState> image;
    VkImageView view = VK_NULL_HANDLE;
    std::uint32_t base_mip = 0;
    std::uint64_t id = 0;
    ~ViewState();
};

struct SamplerState {
    std::shared_ptr<DeviceCore> core;
    VkSampler sampler = VK_NULL_HANDLE;
    std::uint64_t id = 0;
    ~SamplerState();
};

}  // namespace detail

/// A GPU buffer, shared by copies of the handle; an empty handle is null.
class Buffer {
public:
    /// A null handle.
    Buffer() = default;
    /// Wraps a buffer the context made.
    explicit Buffer(std::shared_ptr<detail::BufferState> state) : state_(std::move(state)) {}

    /// Whether the handle holds a buffer.
    explicit operator bool() const noexcept { return state_ != nullptr; }
    /// The Vulkan buffer, for commands recorded by hand.
    VkBuffer handle() const noexcept { return state_->buffer; }
    /// In bytes.
    std::uint64_t size() const noexcept { return state_->desc.size; }
    /// What the buffer was made with.
    const BufferDesc& desc() const noexcept { return state_->desc; }
    /// A number no other resource of the process carries.
    std::uint64_t id() const noexcept { return state_->id; }
    /// The mapped bytes of a host-visible buffer; empty otherwise.
    std::span<std::byte> mapped() const noexcept;
    /// The memory behind the buffer: its own adopted memory, or its allocation's block.
    VkDeviceMemory memory() const noexcept;
    /// The layer's own bookkeeping (use state, allocation).
    detail::BufferState& state() const noexcept { return *state_; }

private:
    std::shared_ptr<detail::BufferState> state_;
};

class ImageView;

/// A GPU image, shared by copies of the handle; an empty handle is null.
class Image {
public:
    /// A null handle.
    Image() = default;
    /// Wraps an image the context made or borrowed.
    explicit Image(std::shared_ptr<detail::ImageState> state) : state_(std::move(state)) {}

    /// Whether the handle holds an image.
    explicit operator bool() const noexcept { return state_ != nullptr; }
    /// The Vulkan image, for commands recorded by hand.
    VkImage handle() const noexcept { return state_->image; }
    /// What the image was made with.
    const ImageDesc& desc() const noexcept { return state_->desc; }
    /// In texels, at mip level 0.
    std::uint32_t width() const noexcept { return state_->desc.width; }
    /// In texels, at mip level 0.
    std::uint32_t height() const noexcept { return state_->desc.height; }
    Format format() const noexcept { return state_->desc.format; }
    /// A number no other resource of the process carries.
    std::uint64_t id() const noexcept { return state_->id; }
    /// The view of the whole image.
    ImageView view() const;
    /// A view of `count` layers from `base` seen as `kind` (one layer as d2).
    ImageView view(ImageKind kind, std::uint32_t base, std::uint32_t count) const;
    /// The same restricted to `mip_count` mip levels from `base_mip`.
    ImageView view(ImageKind kind, std::uint32_t base, std::uint32_t count, std::uint32_t base_mip,
                   std::uint32_t mip_count) const;
    /// The layer's own bookkeeping (use state by mip level, allocation).
    detail::ImageState& state() const noexcept { return *state_; }
    /// The bookkeeping itself, for views that keep the image alive.
    const std::shared_ptr<detail::ImageState>& shared_state() const noexcept { return state_; }

private:
    std::shared_ptr<detail::ImageState> state_;
};

/// A view of an image's layers and mip levels; it keeps the image alive.
class ImageView {
public:
    /// A null view.
    ImageView() = default;
    /// A view of `image`: the whole-image view (`owned` null) or one made for a range.
    ImageView(std::shared_ptr<detail::ImageState> image, std::shared_ptr<detail::ViewState> owned, VkImageView view)
        : image_(std::move(image)), owned_(std::move(owned)), view_(view) {}

    /// Whether the handle holds a view.
    explicit operator bool() const noexcept { return image_ != nullptr; }
    /// The Vulkan image view, for bindings and attachments.
    VkImageView handle() const noexcept { return view_; }
    /// The image the view sees.
    Image image() const { return Image(image_); }
    /// The image's level that is the view's level 0.
    std::uint32_t base_mip() const noexcept { return owned_ ? owned_->base_mip : 0; }
    /// Differs between any two views that exist at the same time.
    std::uint64_t id() const noexcept { return owned_ ? owned_->id : image_->id; }

private:
    std::shared_ptr<detail::ImageState> image_;
    std::shared_ptr<detail::ViewState> owned_;
    VkImageView view_ = VK_NULL_HANDLE;
};

/// How a sampler filters between texels or mip levels.
enum class Filter : std::uint8_t { nearest, linear };
/// How a sampler reads coordinates outside 0 to 1.
enum class AddressMode : std::uint8_t { clamp_to_edge, repeat, mirrored_repeat };

/// What `GpuContext::create_sampler` makes.
struct SamplerDesc {
    /// Filtering when a texel covers more than a pixel.
    Filter mag = Filter::linear;
    /// Filtering when a pixel covers more than a texel.
    Filter min = Filter::linear;
    /// Filtering between mip levels.
    Filter mipmap = Filter::linear;
    /// For u, v and w alike.
    AddressMode address = AddressMode::clamp_to_edge;
    /// Depth comparison for shadow lookups.
    bool compare = false;
    /// The comparison a compare sampler makes against the reference depth.
    VkCompareOp compare_op = VK_COMPARE_OP_GREATER_OR_EQUAL;
    /// The highest mip level sampled; by default all of them.
    float max_lod = VK_LOD_CLAMP_NONE;
    /// The sampler's debug name.
    std::string label;
};

/// A sampler, shared by copies of the handle; an empty handle is null.
class Sampler {
public:
    /// A null handle.
    Sampler() = default;
    /// Wraps a sampler the context made.
    explicit Sampler(std::shared_ptr<detail::SamplerState> state) : state_(std::move(state)) {}
    /// Whether the handle holds a sampler.
    explicit operator bool() const noexcept { return state_ != nullptr; }
    /// The Vulkan sampler, for bindings.
    VkSampler handle() const noexcept { return state_->sampler; }
    /// A number no other sampler of the process carries.
    std::uint64_t id() const noexcept { return state_->id; }

private:
    std::shared_ptr<detail::SamplerState> state_;
};

}  // namespace render_platform::gpu
