/*
 * Builds the message for each kind of render error and keeps kind and detail beside it.
 */
#include <vorrik_render/error.hpp>

namespace vorrik_render {

namespace {

std::string error_text(RenderError::Kind kind, const std::string& detail) {
    switch (kind) {
        case RenderError::Kind::RenderClosed:
            return "Render app is closed";
        case RenderError::Kind::InvalidArgument:
            return "Invalid argument";
        case RenderError::Kind::InvalidFile:
            return "Invalid file";
        case RenderError::Kind::Unknown:
            return "Unknown error:" + detail;
        case RenderError::Kind::Capture:
            return "Capture error:" + detail;
    }
    // A kind without a case above gets an empty message.
    return {};
}

}  // namespace

// The base is initialised before detail_ takes the string, so the message still sees the full
// detail.
RenderError::RenderError(Kind kind, std::string detail)
    : vorrik_utils::Error(error_text(kind, detail)), kind_(kind), detail_(std::move(detail)) {}

}  // namespace vorrik_render
