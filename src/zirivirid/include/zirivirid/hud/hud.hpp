#pragma once

// A few lines in the lower left corner of the window: the frame rate
// (optional) and, for the first world, its step count, step cost and the
// constraint solver's iteration counts.

#include <rararerud/rararerud.hpp>
#include <render_platform/app/app.hpp>

#include <cstdint>
#include <string>

namespace zirivirid::hud {

/// The frame rate, recomputed every 60 frames or every second of frames,
/// whichever comes first (a resource, present only with the counter).
struct FpsCounter {
    /// Frames counted since the last computation.
    std::uint64_t frames = 0;
    /// Seconds summed since the last computation.
    float elapsed = 0.0f;
    std::uint32_t fps = 0;

    /// Counts one frame of `seconds`.
    void count(float seconds);
};

/// Marks the HUD's text entity.
struct Hud {};

/// The simulation lines: empty without a world, "-" when world 0 keeps no frame data.
std::string simulation_text(const rararerud::rararerud::RarareRud& sim);
/// The same lines appended to `text`.
void append_simulation_text(std::string& text, const rararerud::rararerud::RarareRud& sim);

class HudViewPlugin final : public render_platform::app::Plugin {
public:
    explicit HudViewPlugin(bool fps_counter = false) : fps_counter(fps_counter) {}

    void build(render_platform::app::App& app) override;

    bool fps_counter = false;
};

}  // namespace zirivirid::hud
