#pragma once

// Running pairs through `Batches` and recording what reaches the callback.

#include "phys_collision/collision_tasks/batches.hpp"
#include "phys_collision/shapes/container.hpp"

#include "vorrik_log/sink/sink.hpp"

#include <Eigen/Geometry>

#include <memory>
#include <optional>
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

/// Collects the warnings logged under one target.
class Warnings : public vorrik_log::sink::LogSink {
public:
    explicit Warnings(std::string target) : target_(std::move(target)) {}
    void on_record(const vorrik_log::sink::LogRecord& record) override;
    std::vector<std::string> messages;

private:
    std::string target_;
};

/// Starts collecting the warnings of `target` until `guard` is reset.
std::shared_ptr<Warnings> listen(std::optional<vorrik_log::sink::SinkGuard>& guard, std::string target);

/// Pushes every pair (user value = its index) and executes once.
std::vector<Reported> run_pairs(const std::vector<PairInput>& inputs, const std::vector<float>& margins,
                                const shapes::ShapeContainer& container = {});

/// The manifold of one pair; count 0 when nothing was reported.
ConvexContactManifold run_one(const PairInput& input, float margin, const shapes::ShapeContainer& container = {});

/// The same pair named the other way round.
PairInput swapped(const PairInput& input);

Eigen::Quaternionf rotation(float degrees, const Eigen::Vector3f& axis);

inline const Eigen::Quaternionf identity = Eigen::Quaternionf::Identity();

inline Shape sphere(float r) { return shape::Sphere{r}; }
inline Shape capsule(float h, float r) { return shape::Capsule{h, r}; }
inline Shape cylinder(float h, float r) { return shape::Cylinder{h, r}; }
inline Shape cuboid(float x, float y, float z) { return shape::Cuboid{Eigen::Vector3f(x, y, z)}; }
inline Shape ellipsoid(float a, float b, float c) { return shape::Ellipsoid{Eigen::Vector3f(a, b, c)}; }
inline Shape plane() { return shape::InfinitePlane{0.0f}; }

inline PairInput pair(Shape a, Shape b, Eigen::Vector3f offset, Eigen::Quaternionf qa = identity,
                      Eigen::Quaternionf qb = identity) {
    return {std::move(a), std::move(b), offset, qa, qb};
}

inline ContactPoint contact(Eigen::Vector3f offset, float depth, std::uint32_t id = 0) { return {offset, depth, id}; }

/// A worked example: a pair, its margin and the manifold it must give.
struct Case {
    std::string name;
    PairInput input;
    float margin;
    Eigen::Vector3f normal;
    std::vector<ContactPoint> contacts;
    /// The minimum-depth search stops within its tolerance, so the cylinder
    /// testers' points carry its small error.
    float tolerance = 1e-5f;
};

/// The worked examples of the testers among cuboids, capsules and cylinders.
std::vector<Case> primitive_pair_cases();

/// Every worked example of the testers built here.
const std::vector<Case>& worked_examples();

}  // namespace phys_collision::testing
