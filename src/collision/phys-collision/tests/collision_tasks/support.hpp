#pragma once

// Running pairs through `Batches` and recording what reaches the callback.

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/shapes/container.hpp"

#include <Eigen/Geometry>

#include <string>
#include <vector>

namespace phys_collision::testing {

using collision_tasks::PairInput;

struct Reported {
    std::uint64_t user_value;
    ConvexContactManifold manifold;
};

class Recorder : public collision_tasks::CollisionCallBack {
public:
    void on_pair_complete(std::uint64_t user_value, const collision_tasks::PairManifold& manifold) override;

    std::vector<Reported> convex;
    std::vector<std::pair<std::uint64_t, ConcaveManifold>> concave;
};

/// Pushes every pair (user value = its index) and executes once.
std::vector<Reported> run_pairs(const std::vector<PairInput>& inputs, const std::vector<float>& margins);

/// The manifold of one pair; count 0 when nothing was reported.
ConvexContactManifold run_one(const PairInput& input, float margin);

/// The same pair named the other way round.
PairInput swapped(const PairInput& input);

Eigen::Quaternionf rotation(float degrees, const Eigen::Vector3f& axis);

/// A worked example: a pair, its margin and the manifold it must give.
struct Case {
    std::string name;
    PairInput input;
    float margin;
    Eigen::Vector3f normal;
    std::vector<ContactPoint> contacts;
};

/// Every worked example of the testers built here.
const std::vector<Case>& worked_examples();

}  // namespace phys_collision::testing
