#pragma once

// The application's simulation: one compiled model and its worlds, advanced
// in fixed steps from the frame's real time.

#include <rararerud_core/data/instance_state.hpp>
#include <rararerud_core/model/model.hpp>
#include <tarquen_scene_descriptor/keyframe.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rararerud::rararerud {

using Duration = std::chrono::nanoseconds;
/// The instant source of the step budget; tests hand in their own.
using Now = std::chrono::steady_clock::time_point (*)();

/// Called with the model and a world's fresh state when worlds are reset.
class OnSceneReset {
public:
    virtual ~OnSceneReset() = default;
    virtual void on_reset(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state) = 0;
};

/// Called with the model and a world's state before each of its steps; a
/// false answer skips that step and the rest of the tick.
class BeforeStep {
public:
    virtual ~BeforeStep() = default;
    virtual bool before_step(const rararerud_core::model::Model& model, rararerud_core::data::InstanceState& state) = 0;
};

struct SceneInstance {
    std::vector<std::unique_ptr<OnSceneReset>> reset_hooks;
    std::vector<std::unique_ptr<BeforeStep>> step_hooks;
    /// Real time received and not yet simulated.
    Duration accumulator{0};
    Duration sim_time{0};
    Duration step_budget{std::chrono::milliseconds(16)};
    bool paused = false;
    rararerud_core::data::InstanceState state;

    /// Adds `delta` and steps while a whole `dt` is left and stepping has
    /// not used up `step_budget` of wall time; the rest waits for later ticks.
    /// A step hook that refuses a step drops the time left.
    void tick(const rararerud_core::model::Model& model, Duration dt, Duration delta,
              Now now = &std::chrono::steady_clock::now);
    /// Whether every step hook lets the next step happen.
    bool step_allowed(const rararerud_core::model::Model& model);
};

/// Worlds in order; an instance is known by its position.
class SceneInstanceSet {
public:
    /// Up to this many worlds run on the calling thread, more on the pool.
    static constexpr std::size_t kSerialLimit = 1000;

    std::vector<SceneInstance> items;

    void for_each_mut(const std::function<void(std::size_t, SceneInstance&)>& op);
};

class RarareRud {
public:
    SceneInstanceSet instances;

    const std::optional<rararerud_core::model::Model>& model() const noexcept { return model_; }
    std::uint64_t model_version() const noexcept { return model_version_; }
    /// The model's report switches, which debug views turn on; null without a model.
    rararerud_core::model::Model* model_mut() noexcept { return model_ ? &*model_ : nullptr; }

    /// Requires no model ("assertion failed: self.model.is_none()"); returns
    /// the new version.
    std::uint64_t set_model(rararerud_core::model::Model model);
    void clear();
    /// A new world of the model ("Model not set" without one); its index.
    std::size_t alloc_instance();
    void reset_data();
    void tick(Duration delta, Now now = &std::chrono::steady_clock::now);
    void step();
    void forward_kinematics();
    /// One world's values (`broadcast`) or every world's one after another.
    /// A list too short for the worlds is refused before anything is written.
    void set_all_keyframe(const tarquen_scene_descriptor::keyframe::Keyframe& keyframe, bool broadcast);

private:
    Duration timestep() const;

    std::optional<rararerud_core::model::Model> model_;
    std::uint64_t model_version_ = 0;
};

}  // namespace rararerud::rararerud
