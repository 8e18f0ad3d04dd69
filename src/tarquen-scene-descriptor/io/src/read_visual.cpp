// The readers of cameras, lights, materials, textures, splats and render settings.

#include "readers.hpp"

namespace tarquen_scene_descriptor::io {

TSD_VISUAL_RECORDS(TSD_READER_HERE)

}  // namespace tarquen_scene_descriptor::io
