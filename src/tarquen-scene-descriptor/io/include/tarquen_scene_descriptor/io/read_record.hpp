#pragma once

// Reading one scene-descriptor record, or one plain value, from the JSON
// form (".json" scene files) or the MessagePack form (".tsdb"). Both forms
// follow one description of each record (its `VORRIK_FIELDS` list and its
// `RecordForm`). The readers are compiled once, in the io library, for
// every record of the descriptor; this header declares them without
// pulling the records in.

#include "tarquen_scene_descriptor/io/error.hpp"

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

}  // namespace tarquen_scene_descriptor::io
