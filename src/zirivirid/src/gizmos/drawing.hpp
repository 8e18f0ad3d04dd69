#pragma once

// What the gizmo systems share: colours from sRGB, the entity isometry, and
// the log that reports each kind of broken model invariant once.

#include <render_platform/app/transform.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace zirivirid::gizmos::detail {

/// The gizmo buffer takes linear colours.
Eigen::Vector4f linear(const std::array<float, 4>& srgba);
/// Opaque.
Eigen::Vector4f linear(const std::array<float, 3>& srgb);

/// Rotation and translation of a global transform, its scale dropped.
struct Isometry {
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();

    Eigen::Vector3f operator*(const Eigen::Vector3f& point) const { return rotation * point + translation; }
};
Isometry isometry_of(const render_platform::app::GlobalTransform& transform);

/// A model that breaks an invariant of compiled models: ends one drawing.
enum class Fault : std::uint8_t { mesh_without_name, mesh_without_triangles, missing_hull, missing_contact_record, missing_contact_force };
inline constexpr std::size_t kFaultKinds = 5;

class BrokenModel : public std::runtime_error {
public:
    BrokenModel(Fault fault, const std::string& message) : std::runtime_error(message), fault_(fault) {}
    Fault fault() const noexcept { return fault_; }

private:
    Fault fault_;
};

/// Logs a broken invariant at error level the first time its kind is seen.
class FaultLog {
public:
    void report(const BrokenModel& broken);

private:
    std::array<bool, kFaultKinds> reported_{};
};

}  // namespace zirivirid::gizmos::detail
