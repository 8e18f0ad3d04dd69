#pragma once

// Whether a scene file is being loaded, for hosts that show it.

namespace zirivirid::io {

/// On from the start of a load until the frame its end is applied.
struct SceneLoadingState {
    bool loading = false;
};

}  // namespace zirivirid::io
