/*
 * Names the shader define that selects each tone-mapping curve.
 */
#include <render_platform/render/tonemapping.hpp>

namespace render_platform::render {

const char* tonemap_method_define(Tonemapping tonemapping) noexcept {
    switch (tonemapping) {
        case Tonemapping::none: return "TONEMAP_METHOD_NONE";
        case Tonemapping::reinhard: return "TONEMAP_METHOD_REINHARD";
        case Tonemapping::reinhard_luminance: return "TONEMAP_METHOD_REINHARD_LUMINANCE";
        case Tonemapping::aces_fitted: return "TONEMAP_METHOD_ACES_FITTED";
        case Tonemapping::agx: return "TONEMAP_METHOD_AGX";
    }
    // A new curve without a case above ends here, and the passes then build their shader with no
    // method define.
    return nullptr;
}

}  // namespace render_platform::render
