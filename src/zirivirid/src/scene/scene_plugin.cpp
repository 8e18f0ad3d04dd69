/*
 * Registers what a multibody scene needs: the simulation and render-world resources, the texture
 * loaders, the tracking of scene loads, the keyframe observer and, unless disabled, native file
 * drop.
 */
#include <zirivirid/scene/scene_plugin.hpp>

#include <zirivirid/drag_drop/native.hpp>
#include <zirivirid/keyframe/load_keyframe.hpp>
#include <zirivirid/render/render_world.hpp>
#include <zirivirid/scene/scene_loads.hpp>

#include <rararerud/rararerud.hpp>
#include <render_toolkit/io/texture/ktx2_image_loader.hpp>
#include <render_toolkit/io/texture/mip_texture_loader.hpp>

namespace zirivirid::scene {

namespace rp = render_platform::app;

void MultibodyScenePlugin::build(rp::App& app) {
    app.init_resource<rararerud::rararerud::RarareRud>();
    render_toolkit::io::texture::register_mip_texture_loader(app);
    render_toolkit::io::texture::register_ktx2_image_loader(app);
    app.init_resource<render::RenderWorld>();
    // Can be registered before any scene exists: without a SceneLoads resource the system returns
    // at once.
    app.add_systems(rp::PreUpdate{}, rp::system("zirivirid::scene::track_scene_loads", track_scene_loads));
    app.add_observer(rp::observer("zirivirid::keyframe::on_load_keyframe", keyframe::on_load_keyframe));
    if (!disable_file_drop) app.add_plugins(drag_drop::native::NativeDragDropPlugin());
}

}  // namespace zirivirid::scene
