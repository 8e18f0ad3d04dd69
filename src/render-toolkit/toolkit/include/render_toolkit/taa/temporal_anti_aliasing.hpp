#pragma once

// Temporal anti-aliasing of a camera. It needs multisampling off, written
// depth (alpha-blended meshes are not resolved well) and correct motion
// vectors of everything on screen, or moving things leave trails.

#include <render_platform/app/reflect.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/camera_settings.hpp>

#include <array>
#include <string_view>

namespace render_toolkit::taa {

struct TemporalAntiAliasing {
    /// Discard the history on the next frame; a new camera has none.
    bool reset = true;

    /// The jitter and the two prepasses the blend needs.
    using Required = render_platform::app::Requires<render_platform::render::TemporalJitter, render_platform::render::DepthPrepass,
                                                    render_platform::render::MotionVectorPrepass>;

    friend bool operator==(const TemporalAntiAliasing&, const TemporalAntiAliasing&) = default;
};

}  // namespace render_toolkit::taa

namespace render_platform::app {

template <>
struct Reflect<render_toolkit::taa::TemporalAntiAliasing> : BoolRecordReflect<render_toolkit::taa::TemporalAntiAliasing> {
    static constexpr std::string_view kDoc =
        "Temporal anti-aliasing of a camera. Setting `reset` deletes the saved history (past frames), which prevents ghosting when "
        "the history no longer stands for the current frame, such as after a camera cut; it is set back to false at the end of the frame.";
    static constexpr std::array<BoolField<render_toolkit::taa::TemporalAntiAliasing>, 1> kFields{
        BoolField<render_toolkit::taa::TemporalAntiAliasing>{"reset", &render_toolkit::taa::TemporalAntiAliasing::reset}};
};

}  // namespace render_platform::app
