/*
 * Turns lists of binding entries and resources into Vulkan descriptor-set layouts and descriptor
 * sets, and reuses both when the same list comes back. A group request builds a key from ids,
 * looks it up by hash, and on a miss allocates a set from a growing list of pools and writes it
 * once. The frame number passed at the end of a frame ages the sets: one unused for long enough is
 * retired through the device core, not destroyed on the spot. A small writer beside the cache
 * packs equal-sized uniform records at aligned offsets for dynamic bindings.
 */
#include "render_platform/gpu/binding.hpp"

#include "render_platform/gpu/context.hpp"
#include "render_platform/gpu/vk_low_level.hpp"

#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <functional>

namespace render_platform::gpu {
namespace {

// The step by which capacity grows, not a ceiling: allocate adds another pool when the existing
// ones have no room.
constexpr std::uint32_t sets_per_pool = 64;

VkDescriptorType vk_type(BindingType type) {
    switch (type) {
        case BindingType::uniform_buffer:
            return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        // The dynamic kinds take one more offset when the set is bound, so one set can serve many
        // records in the same buffer. DynamicUniformWriter::push yields such offsets.
        case BindingType::dynamic_uniform_buffer:
            return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
        case BindingType::storage_buffer:
            return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
        case BindingType::dynamic_storage_buffer:
            return VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC;
        case BindingType::sampled_image:
            return VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE;
        case BindingType::storage_image:
            return VK_DESCRIPTOR_TYPE_STORAGE_IMAGE;
        case BindingType::sampler:
            return VK_DESCRIPTOR_TYPE_SAMPLER;
        case BindingType::combined_image_sampler:
            return VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    }
    return VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
}

// Depends on order, so the same values in another order usually give another hash. A collision
// does no harm, because group compares whole keys.
std::uint64_t mix(std::uint64_t hash, std::uint64_t value) {
    return (hash ^ value) * 0x100000001b3ull;
}

}  // namespace

detail::LayoutState::~LayoutState() {
    Retired retired;
    retired.set_layout = layout;
    core->retire(retired);
}

BindingCache::BindingCache(GpuContext& context) : context_(context) {}

BindingCache::~BindingCache() {
    // The sets are not retired one by one, since destroying a pool frees the sets allocated from
    // it. The pools go through the core because submitted commands may still read those sets.
    groups_.clear();
    layouts_.clear();
    for (VkDescriptorPool pool : pools_) {
        detail::Retired retired;
        retired.descriptor_pool = pool;
        context_.core()->retire(retired);
    }
}

// Entries are compared in order, so the same bindings listed differently make a second layout with
// its own id. The four-iterator std::equal also compares lengths, which keeps a list from matching
// a longer one that starts the same way.
BindGroupLayout BindingCache::layout(std::span<const BindingLayoutEntry> entries) {
    for (const BindGroupLayout& layout : layouts_)
        if (std::equal(entries.begin(), entries.end(), layout.entries().begin(), layout.entries().end())) return layout;
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    for (const BindingLayoutEntry& entry : entries)
        bindings.push_back({entry.binding, vk_type(entry.type), entry.count, entry.stages, nullptr});
    auto info = vk_struct<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.bindingCount = static_cast<std::uint32_t>(bindings.size());
    info.pBindings = bindings.data();
    auto state = std::make_shared<detail::LayoutState>();
    // Set before the Vulkan call: if that throws, the state's destructor runs and retires through
    // `core`.
    state->core = context_.core();
    state->entries.assign(entries.begin(), entries.end());
    state->id = context_.core()->next_id();
    vk_call(context_.calls(), "vkCreateDescriptorSetLayout",
            [&] { return vkCreateDescriptorSetLayout(context_.device(), &info, nullptr, &state->layout); });
    layouts_.emplace_back(std::move(state));
    return layouts_.back();
}

VkDescriptorSet BindingCache::allocate(const BindGroupLayout& layout, VkDescriptorPool& pool) {
    const VkDescriptorSetLayout handle = layout.handle();
    for (VkDescriptorPool candidate : pools_) {
        auto info = vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
        info.descriptorPool = candidate;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &handle;
        VkDescriptorSet set = VK_NULL_HANDLE;
        // Called directly and not through vk_call, which throws on a negative result. A full or
        // fragmented pool is expected here and just moves the search on to the next one.
        const VkResult result = vkAllocateDescriptorSets(context_.device(), &info, &set);
        if (result == VK_SUCCESS) {
            pool = candidate;
            return set;
        }
        if (result != VK_ERROR_OUT_OF_POOL_MEMORY && result != VK_ERROR_FRAGMENTED_POOL)
            throw VulkanError("vkAllocateDescriptorSets", result);
    }
    // Room for an average of four descriptors of each type per set: 64 x 4 = 256. A layout that
    // needs more than that of one type can fail even in a new pool, and the error then reaches the
    // caller.
    constexpr std::uint32_t per_type = sets_per_pool * 4;
    const VkDescriptorPoolSize sizes[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, per_type},         {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, per_type},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, per_type},         {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER_DYNAMIC, per_type},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, per_type},          {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, per_type},
        {VK_DESCRIPTOR_TYPE_SAMPLER, per_type},                {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, per_type},
    };
    auto info = vk_struct<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    // Vulkan requires this flag for freeing single sets; end_frame retires them one at a time
    // while their pool lives on.
    info.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    info.maxSets = sets_per_pool;
    info.poolSizeCount = static_cast<std::uint32_t>(std::size(sizes));
    info.pPoolSizes = sizes;
    VkDescriptorPool created = VK_NULL_HANDLE;
    vk_call(context_.calls(), "vkCreateDescriptorPool",
            [&] { return vkCreateDescriptorPool(context_.device(), &info, nullptr, &created); });
    // Recorded before the first allocation, so the destructor retires the pool even when that
    // allocation throws.
    pools_.push_back(created);
    auto allocate = vk_struct<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
    allocate.descriptorPool = created;
    allocate.descriptorSetCount = 1;
    allocate.pSetLayouts = &handle;
    VkDescriptorSet set = VK_NULL_HANDLE;
    vk_call(context_.calls(), "vkAllocateDescriptorSets",
            [&] { return vkAllocateDescriptorSets(context_.device(), &allocate, &set); });
    pool = created;
    return set;
}

// The returned set belongs to the cache. Ask for it again in each frame that uses it instead of
// keeping the handle, because the lookup is what refreshes last_used and holds off end_frame.
VkDescriptorSet BindingCache::group(const BindGroupLayout& layout, std::span<const BindingResource> resources) {
    scratch_key_.clear();
    // Ids stand for the objects instead of Vulkan handles, since a driver may give the handle of a
    // destroyed object to a new one.
    scratch_key_.push_back(layout.id());
    for (const BindingResource& r : resources) {
        scratch_key_.push_back(r.binding);
        scratch_key_.push_back(r.element);
        std::visit(
            [&](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<T, BufferBinding>) {
                    scratch_key_.push_back(value.buffer.id());
                    scratch_key_.push_back(value.offset);
                    scratch_key_.push_back(value.size);
                } else if constexpr (std::is_same_v<T, ImageSampler>) {
                    scratch_key_.push_back(value.view.id());
                    scratch_key_.push_back(value.sampler.id());
                } else {
                    scratch_key_.push_back(value.id());
                }
            },
            r.resource);
    }
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint64_t v : scratch_key_) hash = mix(hash, v);
    const auto [first, last] = groups_.equal_range(hash);
    for (auto it = first; it != last; ++it) {
        if (it->second.key == scratch_key_) {
            it->second.last_used = frame_;
            return it->second.set;
        }
    }

    Group group;
    group.layout = layout;
    group.key = scratch_key_;
    group.resources.assign(resources.begin(), resources.end());
    group.last_used = frame_;
    group.set = allocate(layout, group.pool);
    // Sized up front because the writes keep pointers to elements until vkUpdateDescriptorSets
    // runs; a vector that grew meanwhile would leave them dangling.
    std::vector<VkDescriptorBufferInfo> buffer_infos(resources.size());
    std::vector<VkDescriptorImageInfo> image_infos(resources.size());
    std::vector<VkWriteDescriptorSet> writes;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        const BindingResource& r = resources[i];
        const auto entry = std::find_if(layout.entries().begin(), layout.entries().end(),
                                        [&](const BindingLayoutEntry& e) { return e.binding == r.binding; });
        // The set is not in groups_ yet, so end_frame would not find it. It has to be retired here
        // before the throw.
        if (entry == layout.entries().end()) {
            detail::Retired retired;
            retired.descriptor_pool = group.pool;
            retired.descriptor_set = group.set;
            context_.core()->retire(retired);
            throw GpuError(fmt::format("bind group: binding {} is not in its layout", r.binding));
        }
        auto write = vk_struct<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        write.dstSet = group.set;
        write.dstBinding = r.binding;
        write.dstArrayElement = r.element;
        write.descriptorCount = 1;
        write.descriptorType = vk_type(entry->type);
        const bool storage_image = entry->type == BindingType::storage_image;
        // READ_ONLY_OPTIMAL serves color and depth images alike. Storage images are accessed in
        // GENERAL.
        const VkImageLayout image_layout = storage_image ? VK_IMAGE_LAYOUT_GENERAL : VK_IMAGE_LAYOUT_READ_ONLY_OPTIMAL;
        if (const auto* buffer = std::get_if<BufferBinding>(&r.resource)) {
            buffer_infos[i] = {buffer->buffer.handle(), buffer->offset, buffer->size};
            write.pBufferInfo = &buffer_infos[i];
        } else if (const auto* view = std::get_if<ImageView>(&r.resource)) {
            image_infos[i] = {VK_NULL_HANDLE, view->handle(), image_layout};
            write.pImageInfo = &image_infos[i];
        } else if (const auto* sampler = std::get_if<Sampler>(&r.resource)) {
            image_infos[i] = {sampler->handle(), VK_NULL_HANDLE, VK_IMAGE_LAYOUT_UNDEFINED};
            write.pImageInfo = &image_infos[i];
        } else {
            const auto& pair = std::get<ImageSampler>(r.resource);
            image_infos[i] = {pair.sampler.handle(), pair.view.handle(), image_layout};
            write.pImageInfo = &image_infos[i];
        }
        writes.push_back(write);
    }
    vkUpdateDescriptorSets(context_.device(), static_cast<std::uint32_t>(writes.size()), writes.data(), 0, nullptr);
    ++built_;
    const VkDescriptorSet set = group.set;
    groups_.emplace(hash, std::move(group));
    return set;
}

void BindingCache::end_frame(std::uint64_t frame) {
    frame_ = frame;
    for (auto it = groups_.begin(); it != groups_.end();) {
        // If keep_frames were 3, a group last used in frame 10 would stay through the call for
        // frame 13 and go in the call for frame 14.
        if (it->second.last_used + keep_frames < frame) {
            detail::Retired retired;
            retired.descriptor_pool = it->second.pool;
            retired.descriptor_set = it->second.set;
            context_.core()->retire(retired);
            it = groups_.erase(it);
        } else {
            ++it;
        }
    }
}

// A record of 80 bytes with alignment 64 gets a stride of 128, and one of 64 bytes stays at 64.
// The bit test matters because align_up masks with alignment - 1, which rounds correctly for
// powers of two alone.
std::uint64_t DynamicUniformWriter::stride_for(std::uint64_t record_size, std::uint64_t alignment) {
    if (alignment < 4 || (alignment & (alignment - 1)) != 0)
        throw GpuError(fmt::format("dynamic uniform alignment {} is not a power of two of at least 4", alignment));
    if (record_size == 0) throw GpuError("dynamic uniform record of 0 bytes");
    return align_up(record_size, alignment);
}

DynamicUniformWriter::DynamicUniformWriter(std::uint64_t record_size, std::uint64_t alignment)
    : record_size_(record_size), stride_(stride_for(record_size, alignment)) {}

std::uint32_t DynamicUniformWriter::push(std::span<const std::byte> record) {
    if (record.size() != record_size_)
        throw GpuError(fmt::format("dynamic uniform record of {} bytes; the writer holds {}", record.size(), record_size_));
    const std::size_t offset = bytes_.size();
    // Grows by a whole stride, so offsets are multiples of it: 0, 128, 256 for a stride of 128.
    // The tail past the record stays zero.
    bytes_.resize(offset + stride_);
    std::memcpy(bytes_.data() + offset, record.data(), record.size());
    return static_cast<std::uint32_t>(offset);
}

}  // namespace render_platform::gpu
