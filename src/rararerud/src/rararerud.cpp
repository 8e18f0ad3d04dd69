/*
 * Holds one compiled model and the list of worlds simulated from it, and moves those worlds on by
 * elapsed time, by single steps or by keyframes. The model has to be set before a world can be
 * allocated, and clearing drops both. A tick banks elapsed time in each world and spends it in
 * fixed timesteps, and hooks can refuse a step. Work on many worlds may be spread over the thread
 * pool, where the model is shared for reading and each world is handled by one task.
 */
#include "rararerud/rararerud.hpp"

#include "rararerud/simulator.hpp"

#include <rararerud_actuator/apparent.hpp>
#include <rararerud_core/index_error.hpp>
#include <rararerud_core/model/options.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_hl/data.hpp>
#include <vorrik_utils/error.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <fmt/format.h>

#include <cmath>

namespace rararerud::rararerud {

namespace {

using Clock = std::chrono::steady_clock;
using tarquen_scene_descriptor::keyframe::Keyframe;

Duration seconds(float value) {
    if (!std::isfinite(value) || value < 0.0f) {
        vorrik_utils::panic("cannot convert float seconds to Duration: value is negative or not finite");
    }
    // Rounds to whole nanoseconds, so 0.002f gives 2000000 although the float itself lies slightly
    // above 0.002.
    return Duration(static_cast<std::int64_t>(std::llround(static_cast<double>(value) * 1e9)));
}

// Cuts world `k`'s share out of a list that holds the worlds back to back: with width 3, k = 1
// takes elements 3 to 5. An empty list stays empty, which set_keyframe reads as "keep the present
// values". The caller must have checked the length.
std::vector<float> block(const std::vector<float>& values, std::size_t k, std::uint64_t width) {
    if (values.empty()) return {};
    return {values.begin() + static_cast<std::ptrdiff_t>(k * width),
            values.begin() + static_cast<std::ptrdiff_t>((k + 1) * width)};
}

}  // namespace

void SceneInstance::tick(const rararerud_core::model::Model& model, Duration dt, Duration delta, Now now) {
    // A paused world ignores `delta` instead of banking it, so it has nothing to catch up on when
    // it resumes.
    if (paused) return;
    accumulator += delta;
    const Clock::time_point start = now();
    // With dt = 2 ms, 1 ms left over and a delta of 4 ms, two steps run and 1 ms waits for the
    // next call. Without the test on dt, a zero timestep would loop for ever.
    while (accumulator >= dt && dt > Duration::zero()) {
        if (!step_allowed(model)) {
            // The refused time is dropped; kept, it would run as a burst of steps once the hooks
            // agree again.
            accumulator = Duration::zero();
            return;
        }
        accumulator -= dt;
        sim_time += dt;
        simulator::step(model, state);
        // Tested after the step, so even a tiny budget lets one step through. Time not yet spent
        // stays banked for the next tick.
        if (now() - start > step_budget) return;
    }
}

bool SceneInstance::step_allowed(const rararerud_core::model::Model& model) {
    // The first refusal ends the loop, so hooks later in the list are not asked about that step.
    // No hooks means the step is allowed.
    for (const std::unique_ptr<BeforeStep>& hook : step_hooks) {
        if (!hook->before_step(model, state)) return false;
    }
    return true;
}

void SceneInstanceSet::for_each_mut(const std::function<void(std::size_t, SceneInstance&)>& op) {
    if (items.size() <= kSerialLimit) {
        for (std::size_t i = 0; i < items.size(); ++i) op(i, items[i]);
        return;
    }
    // Here `op` may run on several threads at once, so it must write only to the item it is given.
    vorrik_utils::thread_pool::parallel_for(0, items.size(), 1, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) op(i, items[i]);
    });
}

std::uint64_t RarareRud::set_model(rararerud_core::model::Model model) {
    // clear() leaves this counter alone, so a model set after a clear still gets a new number.
    ++model_version_;
    if (model_) vorrik_utils::panic("assertion failed: self.model.is_none()");
    model_ = std::move(model);
    return model_version_;
}

void RarareRud::clear() {
    model_.reset();
    instances.items.clear();
}

std::size_t RarareRud::alloc_instance() {
    if (!model_) vorrik_utils::panic("Model not set");
    instances.items.push_back(SceneInstance{.state = rararerud_hl::data::make_data(*model_)});
    return instances.items.size() - 1;
}

void RarareRud::reset_data() {
    if (!model_) return;
    for (SceneInstance& instance : instances.items) {
        instance.state = rararerud_hl::data::make_data(*model_);
        instance.accumulator = Duration::zero();
        instance.sim_time = Duration::zero();
        // Hooks change the fresh state before forward kinematics runs, so that the derived poses
        // include their changes.
        for (auto& hook : instance.reset_hooks) hook->on_reset(*model_, instance.state);
        simulator::forward_kinematic(*model_, instance.state);
    }
}

Duration RarareRud::timestep() const {
    // Needs a model; tick() and step() return early without one before they call this.
    return seconds(model_->components().get<rararerud_core::model::options::Options>().timestep);
}

void RarareRud::tick(Duration delta, Now now) {
    if (!model_) return;
    struct Args {
        const rararerud_core::model::Model& model;
        Duration dt;
        Duration delta;
        Now now;
    };
    const Args args{*model_, timestep(), delta, now};
    // One captured reference: the std::function holds it without allocating.
    instances.for_each_mut([&args](std::size_t, SceneInstance& instance) { instance.tick(args.model, args.dt, args.delta, args.now); });
}

void RarareRud::step() {
    if (!model_) return;
    const Duration dt = timestep();
    for (SceneInstance& instance : instances.items) {
        // Neither `paused` nor the accumulator counts here: each world makes one step unless its
        // own hooks refuse, and a refusal does not hold up the others.
        if (!instance.step_allowed(*model_)) continue;
        instance.sim_time += dt;
        simulator::step(*model_, instance.state);
    }
}

void RarareRud::forward_kinematics() {
    if (!model_) return;
    instances.for_each_mut([&](std::size_t, SceneInstance& instance) {
        simulator::forward_kinematic(*model_, instance.state);
    });
}

void RarareRud::set_all_keyframe(const Keyframe& keyframe, bool broadcast) {
    if (!model_) return;
    const auto& scene = model_->components().get<rararerud_core::model::scene::LowPhyScene>();
    const std::uint64_t nq = scene.num_dof_pos;
    const std::uint64_t nv = scene.num_dof_vel;
    const auto* actuators = model_->components().find<rararerud_actuator::apparent::ApparentActuatorSet>();
    const std::uint64_t nu = actuators ? actuators->actuators.size() : 0;
    // A broadcast keyframe describes one world that all of them copy. Otherwise 3 worlds with 2
    // positions each need 6 values; extra values are accepted and not read.
    const std::size_t worlds = broadcast ? 1 : instances.items.size();
    // Checked up front so that no world is written when a list is short.
    for (const auto& [list, width] : {std::pair{&keyframe.dof_pos, nq}, std::pair{&keyframe.dof_vel, nv},
                                      std::pair{&keyframe.ctrl, nu}}) {
        if (list->empty()) continue;
        // With a width of 0 the length test below would pass for any list, and the values would be
        // dropped without a word.
        if (width == 0) throw rararerud_core::IndexError(fmt::format("keyframe holds {} values, the model has none", list->size()));
        if (list->size() < worlds * width) {
            throw rararerud_core::IndexError(fmt::format("keyframe holds {} values, {} worlds need {}", list->size(),
                                                         worlds, worlds * width));
        }
    }
    instances.for_each_mut([&](std::size_t i, SceneInstance& instance) {
        const std::size_t k = broadcast ? 0 : i;
        const Keyframe one{keyframe.name, keyframe.time, block(keyframe.dof_pos, k, nq), block(keyframe.dof_vel, k, nv),
                           block(keyframe.ctrl, k, nu)};
        simulator::set_keyframe(*model_, instance.state, one);
    });
    if (keyframe.time) {
        for (SceneInstance& instance : instances.items) instance.sim_time = seconds(*keyframe.time);
    }
    // set_keyframe writes positions but does not update what is derived from them, so this has to
    // come last.
    forward_kinematics();
}

}  // namespace rararerud::rararerud
