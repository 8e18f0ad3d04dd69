#include <render_platform/render/render_plugin.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>

namespace render_platform::render {

void RenderPlugin::build(app::App& app) {
    app::init_asset<Mesh>(app);
    app::init_asset<Image>(app);
    app::init_asset<StandardMaterial>(app);
    app::init_asset<ShaderStorageBuffer>(app);
    app::World& world = app.world();
    world.init_resource<ClearColor>();
    world.init_resource<AmbientLight>();
    world.init_resource<DirectionalLightShadowMap>();
    world.init_resource<PointLightShadowMap>();
}

}  // namespace render_platform::render
