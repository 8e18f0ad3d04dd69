#pragma once

// Reading scene files, in either form, into their top record.

#include "tarquen_scene_descriptor/io/read_record.hpp"
#include "tarquen_scene_descriptor/tsdx.hpp"

#include <string_view>

namespace tarquen_scene_descriptor::io {

/// The content of a scene file: a `TsdX`, or a bare `World` taken as a
/// `TsdX` without includes. The form is decided once, before reading: a
/// value shaped like a `TsdX` (a map with an "includes" or "tsd" key, or an
/// array whose first element is an array) is read as one, anything else as
/// a `World`. The world is not validated here: the loader validates it
/// once its includes are merged in.
TsdX read_scene_file(std::string_view bytes, Format format);

}  // namespace tarquen_scene_descriptor::io
