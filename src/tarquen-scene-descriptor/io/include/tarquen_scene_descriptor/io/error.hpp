#pragma once

#include "vorrik_utils/error.hpp"

#include <string>

namespace tarquen_scene_descriptor::io {

/// A failed read of a scene file or of one record; nothing of the value
/// being read survives it.
class ReadError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// A failure of the JSON form; the message ends with the line and column
/// where reading stopped.
class JsonError : public ReadError {
public:
    using ReadError::ReadError;
};

/// A failure of the MessagePack form.
class DecodeError : public ReadError {
public:
    enum class Kind { MarkerRead, DataRead, UnexpectedMarker, LengthMismatch, Message, InvalidUtf8, DepthLimitExceeded };

    DecodeError(Kind kind, const std::string& message) : ReadError(message), kind_(kind) {}

    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

}  // namespace tarquen_scene_descriptor::io
