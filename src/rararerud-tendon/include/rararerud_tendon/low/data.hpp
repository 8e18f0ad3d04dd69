#pragma once

// Per-world tendon state: lengths and velocities of this step, and the
// warm-start impulses of the limit and friction-loss rows.

#include <vector>

namespace rararerud_tendon::low::data {

struct TendonKinematics {
    std::vector<float> length;
    std::vector<float> velocity;
};

struct TendonRowState {
    float impulse = 0.0f;
    bool active = false;
};

struct TendonConstraintData {
    /// One per limit record.
    std::vector<TendonRowState> limits;
    /// One per tendon; entry i serves the i-th friction-loss record.
    std::vector<TendonRowState> frictionlosses;
};

}  // namespace rararerud_tendon::low::data
