#pragma once

#include "vorrik_utils/error.hpp"

namespace tarquen_scene_descriptor::tools {

/// A world tool that could not be carried out; the message is the tool's
/// fixed text, which callers pass on unchanged.
class WorldToolError : public vorrik_utils::Error {
public:
    using Error::Error;
};

}  // namespace tarquen_scene_descriptor::tools
