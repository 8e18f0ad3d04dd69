#pragma once

// Per-world tendon state: lengths and velocities of this step, and the
// warm-start impulses of the limit and friction-loss rows.

#include <vector>

namespace rararerud_tendon::low::data {

/// Per tendon, in tendon order: its length (the weighted sum of its joint
/// positions) and its rate of change.
struct TendonKinematics {
    std::vector<float> length;
    std::vector<float> velocity;
};

/// One limit or friction-loss row of a world, kept between steps.
struct TendonRowState {
    /// The row's last solved impulse, the next solve's warm start.
    float impulse = 0.0f;
    /// Whether the row was pushed this step; inactive rows keep their impulse.
    bool active = false;
};

/// Per-world warm-start state of the tendon rows, sized by the model.
struct TendonConstraintData {
    /// One per limit record.
    std::vector<TendonRowState> limits;
    /// One per tendon; entry i serves the i-th friction-loss record.
    std::vector<TendonRowState> frictionlosses;
};

}  // namespace rararerud_tendon::low::data
