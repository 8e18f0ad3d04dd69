#include <render_toolkit/io/texture/ron.hpp>
#include <render_toolkit/io/texture/settings.hpp>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

// Any meta file either reads or fails with RonError; settings that read are
// written again and must read back equal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace texture = render_toolkit::io::texture;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    texture::WrappedImageLoaderSettings settings;
    try {
        settings = texture::read_meta(text);
    } catch (const texture::ron::RonError&) {
        return 0;
    }
    if (texture::read_meta(texture::write_meta(settings)) != settings) std::abort();
    return 0;
}
