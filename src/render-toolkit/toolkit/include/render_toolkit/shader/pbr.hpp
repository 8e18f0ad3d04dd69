#pragma once

// The standard material extended with a second, tiling detail normal map,
// blended onto the base normal map by reoriented normal mapping; its common
// fields are those of its base.

#include <render_toolkit/shader/boxed_material.hpp>

#include <render_platform/app/plugin.hpp>
#include <render_platform/render/extended_material.hpp>
#include <render_platform/render/image.hpp>

#include <Eigen/Core>

#include <optional>

namespace render_toolkit::shader {

struct Pbr {
    /// x, y: repeats of the detail map per UV unit; z: strength of the
    /// detail normal; w: unread (material creation writes 1).
    Eigen::Vector4f detail = Eigen::Vector4f::Zero();
    std::optional<render_platform::app::Handle<render_platform::render::Image>> detail_normal_map_texture;
};

using PbrMaterial = render_platform::render::ExtendedMaterial<render_platform::render::StandardMaterial, Pbr>;

template <>
struct CommonFields<PbrMaterial> {
    static render_platform::render::StandardMaterial& standard(PbrMaterial& material) { return material.base; }
};

}  // namespace render_toolkit::shader

template <>
struct render_platform::render::ExtensionDraw<render_toolkit::shader::Pbr> {
    static DetailNormalDraw detail(const render_toolkit::shader::Pbr& pbr) {
        return {&pbr.detail, pbr.detail_normal_map_texture ? &*pbr.detail_normal_map_texture : nullptr};
    }
};

namespace render_toolkit::shader {

/// Registers the store of the extended material and has the forward
/// renderer draw it: its base with the detail normal map. A material whose
/// detail texture is not in the render step's store yet is left out, and
/// tried again every frame.
class PbrShaderPlugin final : public render_platform::app::Plugin {
public:
    void build(render_platform::app::App& app) override;
};

}  // namespace render_toolkit::shader
