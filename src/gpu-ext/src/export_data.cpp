/*
 * Ties the lifetime of a descriptor to its shared handle: adding a buffer wraps the raw value,
 * copies share it, and the last release closes it unless it was marked transferred.
 */
#include <gpu_ext/extension/errors.hpp>
#include <gpu_ext/extension/export_data.hpp>
#include <gpu_ext/platform/platform_impl.hpp>

namespace gpu_ext::extension {

BufferHandle::~BufferHandle() {
    if (!ownership_transferred()) platform::platform_impl::close_handle(raw_handle_);
}

void ExportData::add_buffer(std::int32_t raw_handle, const ExportBufferDesc& desc) {
    ExportBuffer buffer;
    buffer.handle = std::make_shared<BufferHandle>(raw_handle);
    buffer.size = desc.size;
    // Height comes before width here, unlike in the request: batch 8, width 64, height 48,
    // channels 4 becomes {8, 48, 64, 4}.
    buffer.shape = DataShape{DataShape::Layout::Nhwc, {desc.batch, desc.height, desc.width, desc.channels}};
    buffer.platform = Platform::Linux;
    buffer.element = desc.element;
    buffers.push_back(std::move(buffer));
}

std::vector<ExportBuffer> ExportData::get_all_buffers() const {
    if (buffers.empty()) throw ExportError::empty();
    return buffers;
}

}  // namespace gpu_ext::extension
