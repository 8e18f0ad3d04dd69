/*
 * Packs the entries of kDenoiseParams into one uniform buffer, entry i at i times the stride, so
 * that passes can select their parameters by dynamic offset. The constructor uploads the bytes
 * once and keeps the offsets.
 */
#include <render_toolkit/ssgi/denoise_params.hpp>

#include <cstring>

namespace render_toolkit::ssgi {

DenoiseParamsContents denoise_params_contents() {
    DenoiseParamsContents contents;
    // The last entry takes its uniform size instead of a full stride: a range bound at the last
    // offset ends exactly at the buffer's end.
    contents.bytes.resize((kDenoiseParams.size() - 1) * kDenoiseParamsStride + kDenoiseParamsUniformSize);
    for (std::size_t i = 0; i < kDenoiseParams.size(); ++i) {
        const auto offset = static_cast<std::uint32_t>(i * kDenoiseParamsStride);
        const std::int32_t words[3] = {kDenoiseParams[i].radius.x(), kDenoiseParams[i].radius.y(), kDenoiseParams[i].range};
        std::memcpy(contents.bytes.data() + offset, words, sizeof(words));
        contents.offsets.push_back(offset);
    }
    return contents;
}

DenoiseParamsBuffer::DenoiseParamsBuffer(gpu::GpuContext& context) {
    DenoiseParamsContents contents = denoise_params_contents();
    gpu::BufferDesc desc;
    desc.size = contents.bytes.size();
    desc.usage = gpu::BufferUsage::uniform | gpu::BufferUsage::copy_dst;
    buffer = context.create_buffer(desc);
    context.write_buffer(buffer, 0, contents.bytes);
    offsets = std::move(contents.offsets);
}

}  // namespace render_toolkit::ssgi
