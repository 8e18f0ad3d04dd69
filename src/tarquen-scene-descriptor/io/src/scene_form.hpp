#pragma once

// Which of the two top records a scene file holds, decided once before it
// is read.

#include "tarquen_scene_descriptor/io/read_record.hpp"

#include <string_view>

namespace tarquen_scene_descriptor::io {

/// A map naming "includes" or "tsd", or an array whose first element is an
/// array (the list of includes). Input that is not well formed counts as
/// not shaped so: the reader then reports it.
bool shaped_like_tsdx(std::string_view bytes, Format format);

}  // namespace tarquen_scene_descriptor::io
