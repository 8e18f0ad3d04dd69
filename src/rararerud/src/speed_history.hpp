#pragma once

// The DOF speeds a world had some steps ago, so that a failed step can tell
// a motion that blew up (gains or forces too stiff for the time step) from a
// model that was never sound.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace rararerud::simulator {

struct SpeedHistory {
    static constexpr std::string_view kTypeName = "rararerud::simulator::SpeedHistory";
    /// Steps between two snapshots: the older one is 8 to 16 steps old
    /// once a world has made 16.
    static constexpr std::uint32_t kEvery = 8;

    struct Snapshot {
        std::vector<float> speeds;
        std::uint32_t step = 0;
    };
    Snapshot older;
    Snapshot newer;

    /// Keeps the speeds `velocities` that step number `step` starts from:
    /// the first ones, then every `kEvery` steps; allocates only for the
    /// first two snapshots.
    void before_step(std::span<const float> velocities, std::uint32_t step);

    struct Growth {
        float from = 0.0f;
        float to = 0.0f;
        std::uint32_t steps = 0;
    };
    /// DOF `dof`'s growth from the oldest snapshot before step `step` to
    /// `speed`, when it reached 1,000 times its old speed (or 100 from below
    /// 0.1): no load or fall does that within 16 steps.
    std::optional<Growth> blown_up(std::size_t dof, float speed, std::uint32_t step) const;
    /// The DOF of `velocities` (at step `step`) that grew the most, among
    /// those that blew up.
    std::optional<std::pair<std::size_t, Growth>> worst_blow_up(std::span<const float> velocities, std::uint32_t step) const;
};

}  // namespace rararerud::simulator
