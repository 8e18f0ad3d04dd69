#pragma once

// The editor's play state and the events its play controls trigger. The
// resource exists only with the editor GUI; a headless application has none.

namespace tarquen_editor {

struct Editor {
    /// Set while the simulation is not playing.
    bool stopped = false;
    bool paused = false;
};

namespace event {

/// The new stopped flag.
struct PlayStateChanged {
    bool stopped = false;
};

/// The new paused flag.
struct PauseStateChanged {
    bool paused = false;
};

struct StepNextFrame {};

}  // namespace event

}  // namespace tarquen_editor
