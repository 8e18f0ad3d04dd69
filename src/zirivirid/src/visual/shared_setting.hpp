#pragma once

// The camera setting every camera of one spawn shares, from the model, its
// textures and the scene switches.

#include <zirivirid/visual/visual.hpp>

namespace zirivirid::visual::detail {

camera::ShareCameraSetting shared_camera_setting(const rararerud_core::model::Model& model,
                                                 const io::render::SceneRenderAssets& assets,
                                                 const VisualSwitches& switches);

}  // namespace zirivirid::visual::detail
