#pragma once

// The URDF reader: a document's text in, its robot out.

#include "urdf2tsd/robot.hpp"

#include <vorrik_utils/error.hpp>

#include <string_view>

namespace urdf2tsd {

/// A document that is no readable URDF; the text says what and where.
class UrdfParseError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// Reads the robot; document type declarations are refused. Throws
/// `UrdfParseError` ("URDF buffer is not valid UTF-8" for such bytes).
urdf::Robot parse_urdf(std::string_view bytes);

}  // namespace urdf2tsd
