/*
 * Converts between a Transform's separate translation, rotation and scale and the 3x4 affine
 * matrix inside GlobalTransform, and composes such matrices down the entity hierarchy.
 * TransformPlugin runs propagate_transforms in PostUpdate, where the shared propagation code calls
 * TransformRules for roots and children.
 */
#include <render_platform/app/transform.hpp>

#include <render_platform/app/app.hpp>

#include "propagation.hpp"

namespace render_platform::app {

Eigen::Matrix<float, 3, 4> Transform::compute_affine() const {
    Eigen::Matrix<float, 3, 4> affine;
    // Scale multiplies from the right, so it acts along the local axes before the rotation turns
    // them.
    affine.leftCols<3>() = rotation.toRotationMatrix() * scale.asDiagonal();
    affine.col(3) = translation;
    return affine;
}

GlobalTransform::GlobalTransform() : affine_(Affine::Identity()) {}

Eigen::Matrix4f GlobalTransform::to_matrix() const {
    // Starting from identity supplies the bottom row 0 0 0 1, which affine_ does not store.
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
    matrix.topRows<3>() = affine_;
    return matrix;
}

GlobalTransform GlobalTransform::operator*(const GlobalTransform& other) const {
    Affine product;
    product.leftCols<3>() = affine_.leftCols<3>() * other.affine_.leftCols<3>();
    // The other translation passes through this linear part first, so the product applies `other`
    // and then this transform.
    product.col(3) = affine_.leftCols<3>() * other.affine_.col(3) + affine_.col(3);
    return GlobalTransform(product);
}

GlobalTransform GlobalTransform::mul_transform(const Transform& local) const {
    return *this * GlobalTransform::from(local);
}

Eigen::Vector3f GlobalTransform::transform_point(const Eigen::Vector3f& point) const {
    return affine_.leftCols<3>() * point + affine_.col(3);
}

Transform GlobalTransform::compute_transform() const {
    const Eigen::Matrix3f linear = matrix3();
    // A mirrored matrix has a negative determinant, which no quaternion can express, so the flip
    // goes into the x scale. For diag(1, -2, 3) the scale is (-1, 2, 3) and the rotation diag(-1,
    // -1, 1), a half turn about z.
    const float sign = linear.determinant() < 0.0f ? -1.0f : 1.0f;
    const Eigen::Vector3f scale(sign * linear.col(0).norm(), linear.col(1).norm(), linear.col(2).norm());
    Eigen::Matrix3f rotation;
    for (int c = 0; c < 3; ++c) rotation.col(c) = linear.col(c) / scale[c];
    Transform out;
    out.translation = translation();
    out.rotation = Eigen::Quaternionf(rotation).normalized();
    out.scale = scale;
    return out;
}

namespace {

struct TransformRules {
    GlobalTransform root(const Transform& local) const { return GlobalTransform::from(local); }
    GlobalTransform child(const GlobalTransform& parent, const Transform& local) const {
        return parent.mul_transform(local);
    }
};

}  // namespace

void propagate_transforms(World& world) {
    propagation::propagate<Transform, GlobalTransform>(world, TransformRules{});
}

void TransformPlugin::build(App& app) {
    app.add_systems(PostUpdate{}, system("render_platform::app::propagate_transforms", propagate_transforms));
}

}  // namespace render_platform::app
