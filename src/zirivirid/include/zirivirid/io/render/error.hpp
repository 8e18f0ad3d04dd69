#pragma once

// A compiled model whose visuals break an invariant stops the scene spawn
// with this error; the spawn command hands it to the command error handler.

#include <vorrik_utils/error.hpp>

namespace zirivirid::io::render {

/// The log target of render-asset creation.
inline constexpr std::string_view kLogTarget = "zirivirid::io::render";

class RenderAssetsError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

}  // namespace zirivirid::io::render
