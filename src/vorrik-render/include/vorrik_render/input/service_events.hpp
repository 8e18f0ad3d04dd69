#pragma once

// The input events the service sends every frame with a window; applied
// to the client's `Input` when it drains its events.

#include <vorrik_render/command.hpp>
#include <vorrik_render/input/input.hpp>

namespace vorrik_render::service {

struct KeyboardInputUpdate final : command::ServiceEvent {
    explicit KeyboardInputUpdate(input::KeyboardInput keys) : keys(std::move(keys)) {}
    void apply(command::ClientStateRegistry& states) override;
    input::KeyboardInput keys;
};

/// The buttons, and the viewport ray under the cursor in a frame with a
/// fresh left click. One event, so a sync never sees the click without its
/// ray.
struct MouseButtonInputUpdate final : command::ServiceEvent {
    explicit MouseButtonInputUpdate(input::MouseInput buttons, std::optional<input::MouseRay> ray = std::nullopt)
        : buttons(std::move(buttons)), ray(ray) {}
    void apply(command::ClientStateRegistry& states) override;
    input::MouseInput buttons;
    std::optional<input::MouseRay> ray;
};

struct InspectorUpdate final : command::ServiceEvent {
    explicit InspectorUpdate(tarquen_editor::InspectorEvents events) : events(std::move(events)) {}
    void apply(command::ClientStateRegistry& states) override;
    tarquen_editor::InspectorEvents events;
};

}  // namespace vorrik_render::service
