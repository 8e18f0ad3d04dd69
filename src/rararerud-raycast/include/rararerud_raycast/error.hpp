#pragma once

#include "vorrik_utils/error.hpp"

namespace rararerud_raycast {

/// An immediate ray cast against a world that keeps no broad-phase workspace.
class RaycastError : public vorrik_utils::Error {
public:
    RaycastError();
};

}  // namespace rararerud_raycast
