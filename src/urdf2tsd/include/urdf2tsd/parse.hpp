#pragma once

// The URDF reader: a document's text in, its robot out.

#include "urdf2tsd/robot.hpp"

#include <vorrik_utils/error.hpp>

#include <cstddef>
#include <string_view>

namespace urdf2tsd {

/// A document that is no readable URDF; the text says what and where.
class UrdfParseError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// The most elements a URDF document may hold, as many as an MJCF document
/// with its includes written out.
inline constexpr std::size_t kMaxUrdfElements = std::size_t{1} << 20;

/// Reads the robot; document type declarations are refused. Throws
/// `UrdfParseError` ("URDF buffer is not valid UTF-8" for such bytes, "more
/// than 1048576 elements at line: {}" before a document past the bound is
/// parsed).
urdf::Robot parse_urdf(std::string_view bytes);

}  // namespace urdf2tsd
