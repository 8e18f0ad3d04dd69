#pragma once

// Transforms. `Transform` is an entity's placement relative to its parent
// (translation, rotation as a unit quaternion x, y, z, w, and scale, applied
// scale first, then rotation, then translation); `GlobalTransform` is the
// resulting affine 3 x 4 map to the world, computed in `PostUpdate` parents
// first: global(child) = global(parent) * local(child), global(root) =
// local(root). Only what changed is recomputed (see propagate_transforms).

#include <render_platform/app/plugin.hpp>
#include <render_platform/app/world.hpp>

#include <Eigen/Core>
#include <Eigen/Geometry>

namespace render_platform::app {

class GlobalTransform;

struct Transform {
    using Required = Requires<GlobalTransform>;

    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    Eigen::Quaternionf rotation = Eigen::Quaternionf::Identity();
    Eigen::Vector3f scale = Eigen::Vector3f::Ones();

    static Transform from_xyz(float x, float y, float z) { return from_translation(Eigen::Vector3f(x, y, z)); }
    static Transform from_translation(const Eigen::Vector3f& translation) {
        Transform t;
        t.translation = translation;
        return t;
    }
    static Transform from_rotation(const Eigen::Quaternionf& rotation) {
        Transform t;
        t.rotation = rotation;
        return t;
    }
    static Transform from_scale(const Eigen::Vector3f& scale) {
        Transform t;
        t.scale = scale;
        return t;
    }
    Transform with_translation(const Eigen::Vector3f& value) const {
        Transform t = *this;
        t.translation = value;
        return t;
    }
    Transform with_rotation(const Eigen::Quaternionf& value) const {
        Transform t = *this;
        t.rotation = value;
        return t;
    }
    Transform with_scale(const Eigen::Vector3f& value) const {
        Transform t = *this;
        t.scale = value;
        return t;
    }

    /// The map x -> translation + rotation * (scale . x).
    Eigen::Matrix<float, 3, 4> compute_affine() const;

    friend bool operator==(const Transform& a, const Transform& b) {
        return a.translation == b.translation && a.rotation.coeffs() == b.rotation.coeffs() && a.scale == b.scale;
    }
};

class GlobalTransform {
public:
    using Affine = Eigen::Matrix<float, 3, 4>;

    /// The identity.
    GlobalTransform();
    explicit GlobalTransform(const Affine& affine) : affine_(affine) {}
    static GlobalTransform from(const Transform& transform) { return GlobalTransform(transform.compute_affine()); }

    const Affine& affine() const noexcept { return affine_; }
    Eigen::Vector3f translation() const { return affine_.col(3); }
    Eigen::Matrix3f matrix3() const { return affine_.leftCols<3>(); }
    Eigen::Matrix4f to_matrix() const;

    /// This map after `local`: the global transform of a child.
    GlobalTransform mul_transform(const Transform& local) const;
    GlobalTransform operator*(const GlobalTransform& other) const;
    Eigen::Vector3f transform_point(const Eigen::Vector3f& point) const;

    /// Splits the map into scale, rotation and translation (a mirrored map
    /// gets a negative x scale).
    Transform compute_transform() const;

    friend bool operator==(const GlobalTransform& a, const GlobalTransform& b) { return a.affine_ == b.affine_; }

private:
    Affine affine_;
};

/// Computes `GlobalTransform`s: an entity is recomputed when its `Transform`
/// or `Parent` changed, its `GlobalTransform` is new or it lost its parent,
/// and every entity whose result changed recomputes its whole subtree.
/// Results are written only when they differ. Reads `Transform`, `Parent`,
/// `Children`; writes `GlobalTransform`.
void propagate_transforms(World& world);

/// `propagate_transforms` in `PostUpdate`, as "render_platform::app::propagate_transforms".
class TransformPlugin final : public Plugin {
public:
    void build(App& app) override;
};

}  // namespace render_platform::app
