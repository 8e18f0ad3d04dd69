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

struct MouseButtonInputUpdate final : command::ServiceEvent {
    explicit MouseButtonInputUpdate(input::MouseInput buttons) : buttons(std::move(buttons)) {}
    void apply(command::ClientStateRegistry& states) override;
    input::MouseInput buttons;
};

/// The viewport ray under the cursor, in a frame with a fresh left click.
struct MouseRayUpdate final : command::ServiceEvent {
    explicit MouseRayUpdate(input::MouseRay ray) : ray(ray) {}
    void apply(command::ClientStateRegistry& states) override;
    input::MouseRay ray;
};

struct InspectorUpdate final : command::ServiceEvent {
    explicit InspectorUpdate(tarquen_editor::InspectorEvents events) : events(std::move(events)) {}
    void apply(command::ClientStateRegistry& states) override;
    tarquen_editor::InspectorEvents events;
};

}  // namespace vorrik_render::service
