#pragma once

#include <vorrik_utils/error.hpp>

namespace zirivirid::visual {

/// A model the visuals cannot be spawned from; the spawn is refused and the
/// caller gets the message.
class VisualSpawnError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

}  // namespace zirivirid::visual
