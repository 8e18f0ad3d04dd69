// The readers of cameras, lights, materials, textures, splats and render settings.

#include "readers.hpp"

#include "tarquen_scene_descriptor/camera.hpp"
#include "tarquen_scene_descriptor/free_camera.hpp"
#include "tarquen_scene_descriptor/visual/color.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/light.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"
#include "tarquen_scene_descriptor/visual/probe.hpp"
#include "tarquen_scene_descriptor/visual/settings.hpp"
#include "tarquen_scene_descriptor/visual/ssgi.hpp"
#include "tarquen_scene_descriptor/visual/texture.hpp"

namespace tarquen_scene_descriptor::io {

// A record added to TSD_VISUAL_RECORDS needs its defining header among the includes above, because
// instantiating its reader creates a value of the type and walks its fields, for which a forward
// declaration is not enough.
TSD_VISUAL_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
