/*
 * Copies caller-supplied states into the simulation by position and then recomputes the poses that
 * depend on them.
 */
#include <vorrik_viewer/viewer/transform_sync.hpp>

#include <vorrik_log/log.hpp>

#include <utility>

namespace vorrik_viewer::viewer::transform_sync {

ApplyResult apply_world_data(std::vector<rararerud_core::data::InstanceState> states,
                             rararerud::rararerud::RarareRud& sim) {
    // Checked before anything is written, so a refused call leaves the simulation as it was.
    if (!sim.model()) return std::string("No physics model loaded in RarareRud");
    const std::size_t count = sim.instances.items.size();
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i < count) {
            // Only the state is replaced; the rest of the instance stays. With three states and
            // two instances, the first two are moved in and the third is reported and dropped.
            sim.instances.items[i].state = std::move(states[i]);
            vorrik_log::debug(kLogTarget, "Updated Data for instance #{}", i);
        } else {
            vorrik_log::warn(kLogTarget, "Tried to update instance #{} but only {} instances exist", i, count);
        }
    }
    // Runs once after all the states are in, and also when the list was empty.
    sim.forward_kinematics();
    vorrik_log::info(kLogTarget, "Data updated in RarareRud, visuals will sync automatically");
    return Applied{};
}

}  // namespace vorrik_viewer::viewer::transform_sync
