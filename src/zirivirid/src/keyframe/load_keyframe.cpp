/*
 * Puts simulated worlds into the state that a keyframe describes. on_load_keyframe looks up a
 * stored keyframe by its index and queues a LoadKeyframeCmd for all worlds; a command may also
 * name a single instance. When applied, the command checks the time, the keyframe's blocks and the
 * instance index before it writes to a single instance. Refusals are logged and do not stop the
 * program.
 */
#include <zirivirid/keyframe/load_keyframe.hpp>

#include <rararerud/simulator.hpp>
#include <rararerud_hl/model/keyframe.hpp>
#include <tarquen_profiler/custom_metrics.hpp>
#include <vorrik_log/log.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>

namespace zirivirid::keyframe {

namespace {

namespace rp = render_platform::app;
using rararerud::rararerud::Duration;
using rararerud::rararerud::RarareRud;

/// Seconds as the simulation's duration, or nothing for a time that is
/// negative, not a number or beyond the duration's range.
std::optional<Duration> duration_of(float seconds) {
    // Widened to double before scaling, because a float is too coarse for nanosecond counts. For
    // example, 1.5 s gives 1500000000.
    const double nanoseconds = std::round(static_cast<double>(seconds) * 1e9);
    // Written as a negated comparison so that NaN is refused too. The int64 maximum rounds up to
    // 2^63 as a double, a value that no longer fits, hence >= and not >.
    if (!(nanoseconds >= 0.0) || nanoseconds >= static_cast<double>(std::numeric_limits<std::int64_t>::max())) {
        return std::nullopt;
    }
    return Duration(static_cast<std::int64_t>(nanoseconds));
}

void load(RarareRud& sim, const LoadKeyframeCmd& command) {
    // Without a model there is nothing to check the keyframe against, so the command does nothing.
    if (!sim.model()) return;
    const rararerud_core::model::Model& model = *sim.model();
    const auto& keyframe = command.keyframe;
    std::optional<Duration> time;
    // The time is checked before anything is written, so a bad time cannot leave a world with new
    // positions and an old clock.
    if (keyframe.time) {
        time = duration_of(*keyframe.time);
        if (!time) {
            vorrik_log::error(kLogTarget, "LoadKeyframeCmd refused: time {} is not a valid duration", *keyframe.time);
            return;
        }
    }
    try {
        // Checked over every block before any world is written.
        rararerud::simulator::check_keyframe(keyframe);
        if (command.instance) {
            const std::size_t i = *command.instance;
            if (i >= sim.instances.items.size()) {
                vorrik_log::error(kLogTarget, "LoadKeyframeCmd refused: instance {} names no world ({} worlds)", i,
                                  sim.instances.items.size());
                return;
            }
            rararerud::rararerud::SceneInstance& instance = sim.instances.items[i];
            rararerud::simulator::set_keyframe(model, instance.state, keyframe);
            // A keyframe without a time leaves the instance's clock as it is.
            if (time) instance.sim_time = *time;
            // Must follow set_keyframe: the link poses are computed from the state just written
            // and would otherwise still show the old one.
            rararerud::simulator::forward_kinematic(model, instance.state);
        } else {
            sim.set_all_keyframe(keyframe, command.broadcast);
        }
    } catch (const std::exception& refused) {
        vorrik_log::error(kLogTarget, "LoadKeyframeCmd refused: {}", refused.what());
    }
}

}  // namespace

// A command that is applied before the simulation exists is logged and dropped, not tried again.
void LoadKeyframeCmd::apply(rp::World& world) {
    const tarquen_profiler::custom_metrics::enable::ScopeCost cost("load_keyframe");
    rp::Mut<RarareRud> sim = world.get_resource_mut<RarareRud>();
    if (!sim) {
        vorrik_log::info(kLogTarget, "Ignore LoadKeyframeCmd because RarareRud is not available yet.");
        return;
    }
    load(*sim, *this);
}

void on_load_keyframe(rp::Trigger<ui::scenes::LoadKeyframeEvent> event, rp::Commands commands, rp::Res<RarareRud> sim) {
    if (!sim->model()) {
        vorrik_log::info(kLogTarget, "Ignore LoadKeyframeCmd because WorldModel is not available in RarareRud.");
        return;
    }
    const auto& stored = sim->model()->components().get<rararerud_hl::model::keyframe::KeyFrames>().keyframes;
    const std::size_t k = event.event().index;
    // The index comes from the UI event and may not match the current model's list, so it is
    // checked before use.
    if (k >= stored.size()) {
        vorrik_log::error(kLogTarget, "Invalid keyframe index: {}, total: {}", k, stored.size());
        return;
    }
    // No instance is named, so load takes the branch that covers all worlds.
    commands.queue(LoadKeyframeCmd{stored[k], std::nullopt, true});
}

}  // namespace zirivirid::keyframe
