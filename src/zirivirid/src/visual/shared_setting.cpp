/*
 * Combines the model's visual options with the scene switches into the setting that the system
 * camera and the instance cameras both use.
 */
#include "shared_setting.hpp"

#include "model_lookup.hpp"

#include <rararerud_hl/model/visual.hpp>

namespace zirivirid::visual::detail {

camera::ShareCameraSetting shared_camera_setting(const rararerud_core::model::Model& model,
                                                 const io::render::SceneRenderAssets& assets,
                                                 const VisualSwitches& switches) {
    const auto& visual = require_component<rararerud_hl::model::visual::Visuals>(model).visual;
    // An effect is on only when switch and model agree, so neither can force it alone.
    return camera::ShareCameraSetting::make(model, get_skybox_tex(assets), get_envmap_tex(assets),
                                            switches.enable_ssao && visual.ssao,
                                            switches.enable_ssgi && visual.ssgi.active, switches.enable_oit && visual.oit);
}

}  // namespace zirivirid::visual::detail
