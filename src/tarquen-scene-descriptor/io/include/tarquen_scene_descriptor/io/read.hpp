#pragma once

// Reading scene-descriptor records from the JSON form (".json" scene files)
// and the MessagePack form (".tsdb"). Both forms follow one description of
// each record (its `VORRIK_FIELDS` list and its `RecordForm`).

#include "tarquen_scene_descriptor/io/error.hpp"
#include "tarquen_scene_descriptor/tsdx.hpp"

#include <cstddef>
#include <string_view>

namespace tarquen_scene_descriptor::io {

enum class Format { Json, MessagePack };

/// Open arrays and objects allowed at once in the JSON form.
inline constexpr std::size_t kJsonDepthLimit = 128;
/// Depth budget of a MessagePack read: at most one container fewer may be
/// open at once.
inline constexpr std::size_t kMsgpackDepthBudget = 1024;

/// Reads one T from the whole text; throws `JsonError`. Text after the
/// value other than whitespace is an error.
template <class T>
T read_json(std::string_view text);

/// Reads one T from the front of the bytes; throws `DecodeError`. Bytes
/// after the value are not looked at.
template <class T>
T read_msgpack(std::string_view bytes);

template <class T>
T read(std::string_view bytes, Format format) {
    return format == Format::Json ? read_json<T>(bytes) : read_msgpack<T>(bytes);
}

/// The content of a scene file: a `TsdX`, or a bare `World` taken as a
/// `TsdX` without includes. The form is decided once, before reading: a
/// value shaped like a `TsdX` (a map with an "includes" or "tsd" key, or an
/// array whose first element is an array) is read as one, anything else as
/// a `World`. The world read must pass `World::validate_structure`; its
/// text is the `ReadError`'s. Gaussian-splat references are left to the
/// loader, whose includes may bring the clouds.
TsdX read_scene_file(std::string_view bytes, Format format);

}  // namespace tarquen_scene_descriptor::io
