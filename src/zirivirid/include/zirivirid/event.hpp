#pragma once

// Events of the application: those the shell observes and the messages
// that ask the frame schedules for work.

#include <render_platform/app/app.hpp>
#include <render_platform/app/entity.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zirivirid::event {

/// Triggered when the application fails in a frame (the runner does it for
/// an exception that ends the application) or the simulation panics.
using PanicEvent = render_platform::app::PanicEvent;

/// Triggered when scenes have been spawned: the simulated worlds' indices
/// and the root entities of all spawned scenes, each in entry order.
struct SceneSpawnedEvent {
    std::vector<std::size_t> instances;
    std::vector<render_platform::app::Entity> scenes;
};

/// A step of a scene load or spawn, for the progress card.
struct SceneLoadEvent {
    enum class Step : std::uint8_t {
        LoadingDescriptor,
        DescriptorLoaded,
        LoadingAssets,
        AssetsLoaded,
        CompilingModel,
        ModelCompiled,
        PreparingEntities,
        Failed,
    };
    Step step = Step::LoadingDescriptor;
    /// The failure's text (`Failed` only).
    std::string message;
};

/// Sent when joint values were edited; only its arrival matters.
struct JointValuesChanged {};

}  // namespace zirivirid::event
