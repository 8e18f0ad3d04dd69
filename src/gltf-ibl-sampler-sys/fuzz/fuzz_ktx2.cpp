#include "gltf_ibl_sampler_sys/ktx2.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

// Any input either reads or fails with Ktx2Error; a texture that reads is
// written again and must read back as the same texels.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::byte> file(reinterpret_cast<const std::byte*>(data), size);
    IBLLib::ktx2::Texture texture;
    try {
        texture = IBLLib::ktx2::read(file, "fuzz.ktx2");
    } catch (const IBLLib::ktx2::Ktx2Error&) {
        return 0;
    }
    const IBLLib::ktx2::Texture again = IBLLib::ktx2::read(IBLLib::ktx2::write(texture), "rewritten.ktx2");
    if (again.vkFormat != texture.vkFormat || again.width != texture.width || again.height != texture.height ||
        again.faceCount != texture.faceCount || again.levelCount != texture.levelCount || again.images != texture.images) {
        std::abort();
    }
    return 0;
}
