#pragma once

// Client states and systems whose behaviour other parts of the client
// bring: they hold their initial values and their systems send nothing, so
// the registration and flush orders are already those of the full client.
// The camera, input, capture and widget states are included from their own
// headers.

#include <vorrik_render/camera/camera_state.hpp>
#include <vorrik_render/capture/captures.hpp>
#include <vorrik_render/command.hpp>
#include <vorrik_render/input/input.hpp>
#include <vorrik_render/widget/widgets.hpp>

#include <cstdint>
#include <optional>

namespace vorrik_render {

namespace gui {
/// The next inspector control id.
struct CtrlIdState {
    std::uint64_t next = 0;
};
}  // namespace gui

namespace gizmos {
/// Gizmo setting changes and shapes drawn since the last sync.
struct GizmosCommands {};
struct GizmosSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry&, command::CommandList&) const override {}
};
}  // namespace gizmos

}  // namespace vorrik_render
