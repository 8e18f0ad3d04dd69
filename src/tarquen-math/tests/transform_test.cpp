#include "tarquen_math/spatial/transform.hpp"

#include <gtest/gtest.h>

#include <numbers>

using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::symmetric::SymmetricMatrix3;
using tarquen_math::spatial::transform::PluckerTransform;

namespace {

PluckerTransform sample(float angle, const Eigen::Vector3f& axis, const Eigen::Vector3f& r) {
    return {Eigen::AngleAxisf(angle, axis.normalized()).toRotationMatrix(), r};
}

const PluckerTransform kA = sample(0.8f, {1, 2, 3}, {0.5f, -1.0f, 2.0f});
const PluckerTransform kB = sample(-1.3f, {-2, 0.5f, 1}, {3.0f, 0.25f, -0.5f});
const MotionVector kMotion{{0.3f, -0.7f, 1.1f}, {2.0f, 0.4f, -1.5f}};
const ForceVector kForce{{-1.2f, 0.6f, 0.9f}, {0.8f, -2.2f, 0.1f}};

void expect_near(const Eigen::Vector3f& a, const Eigen::Vector3f& b, float tol = 1e-5f) {
    EXPECT_TRUE(a.isApprox(b, tol) || (a - b).norm() < tol) << a.transpose() << " vs " << b.transpose();
}

void expect_near(const PluckerTransform& a, const PluckerTransform& b) {
    EXPECT_TRUE(a.rotation.isApprox(b.rotation, 1e-5f));
    expect_near(a.translation, b.translation);
}

template <class V>
void expect_near_v(const V& a, const V& b) {
    expect_near(a.angular, b.angular);
    expect_near(a.linear, b.linear);
}

// 6x6 motion matrix [E 0; -E·r× E].
Eigen::Matrix<float, 6, 6> motion_matrix(const PluckerTransform& x) {
    Eigen::Matrix<float, 6, 6> m = Eigen::Matrix<float, 6, 6>::Zero();
    m.topLeftCorner<3, 3>() = x.rotation;
    m.bottomRightCorner<3, 3>() = x.rotation;
    m.bottomLeftCorner<3, 3>() = -x.rotation * tarquen_math::spatial::cross_matrix(x.translation);
    return m;
}

Eigen::Matrix<float, 6, 6> inertia_matrix(const RigidBodyInertia& i) {
    Eigen::Matrix<float, 6, 6> m;
    const Eigen::Matrix3f hx = tarquen_math::spatial::cross_matrix(i.first_moment);
    m << i.rotational.to_matrix(), hx, hx.transpose(), i.mass * Eigen::Matrix3f::Identity();
    return m;
}

}  // namespace

TEST(PluckerTransform, IdentityIsNeutralOnEitherSide) {
    expect_near(kA * PluckerTransform::identity(), kA);
    expect_near(PluckerTransform::identity() * kA, kA);
    EXPECT_EQ(PluckerTransform::identity().rotation, Eigen::Matrix3f::Identity());
    EXPECT_EQ(PluckerTransform::identity().translation, Eigen::Vector3f::Zero());
}

TEST(PluckerTransform, CompositionAppliesRightOperandFirst) {
    const PluckerTransform ab = kA * kB;
    expect_near_v(ab.apply_motion(kMotion), kA.apply_motion(kB.apply_motion(kMotion)));
    expect_near_v(ab.apply_force(kForce), kA.apply_force(kB.apply_force(kForce)));
    EXPECT_TRUE((motion_matrix(kA) * motion_matrix(kB)).isApprox(motion_matrix(ab), 1e-5f));
}

TEST(PluckerTransform, InverseUndoesAndComposesToIdentity) {
    expect_near(kA * kA.inverse(), PluckerTransform::identity());
    expect_near(kA.inverse() * kA, PluckerTransform::identity());
    expect_near_v(kA.inverse().apply_motion(kA.apply_motion(kMotion)), kMotion);
    expect_near_v(kA.inverse_apply_motion(kA.apply_motion(kMotion)), kMotion);
    expect_near_v(kA.inverse_apply_motion(kMotion), kA.inverse().apply_motion(kMotion));
    expect_near(kA * kB * (kB.inverse() * kA.inverse()), PluckerTransform::identity());
}

// Power is frame-independent: (X·m)·(X*·f) = m·f, and Xᵀ carries forces back.
TEST(PluckerTransform, ForceActionIsDualToMotionAction) {
    using tarquen_math::spatial::spatial_vec::dot;
    EXPECT_NEAR(dot(kA.apply_motion(kMotion), kA.apply_force(kForce)), dot(kMotion, kForce), 1e-4f);
    const ForceVector in_b = kA.apply_force(kForce);
    expect_near_v(kA.transpose_apply_force(in_b), kForce);
    EXPECT_NEAR(dot(kA.apply_motion(kMotion), kForce), dot(kMotion, kA.transpose_apply_force(kForce)), 1e-4f);
}

// A pure translation by r: frame B sits at r in A, so a point moving with
// (0, v) at A's origin keeps v and a rotation ω about A's origin shows the
// extra −r×ω at B's origin.
TEST(PluckerTransform, PureTranslationShiftsReferencePoint) {
    const PluckerTransform x{Eigen::Matrix3f::Identity(), {1.0f, 0.0f, 0.0f}};
    const MotionVector spin{{0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, 0.0f}};
    // ω = 2 about z through A's origin: the point at x = 1 moves with +2 along y.
    expect_near(x.apply_motion(spin).linear, {0.0f, 2.0f, 0.0f});
    const ForceVector push{{0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 0.0f}};
    // A force along y through A's origin has moment −r×f = −3 about z at B.
    expect_near(x.apply_force(push).angular, {0.0f, 0.0f, -3.0f});
}

TEST(PluckerTransform, FromPoseReadsAsPoseOfTargetInSource) {
    const Eigen::Quaternionf q(Eigen::AngleAxisf(std::numbers::pi_v<float> / 2, Eigen::Vector3f::UnitZ()));
    const auto x = PluckerTransform::from_pose(q, {1.0f, 2.0f, 3.0f});
    // B's x axis is A's y axis: an A-vector along y reads as B's x.
    expect_near(x.rotation * Eigen::Vector3f::UnitY(), Eigen::Vector3f::UnitX());
    expect_near(x.translation, {1.0f, 2.0f, 3.0f});
}

TEST(RigidBodyInertia, PointMassTranslatedFollowsParallelAxisTheorem) {
    const RigidBodyInertia point{SymmetricMatrix3::zero(), 2.0f, Eigen::Vector3f::Zero()};
    const Eigen::Vector3f r(1.0f, -2.0f, 0.5f);
    const auto moved = PluckerTransform{Eigen::Matrix3f::Identity(), r}.transform_inertia(point);
    EXPECT_EQ(moved.mass, 2.0f);
    expect_near(moved.first_moment, -2.0f * r);
    const Eigen::Matrix3f expected = 2.0f * (r.squaredNorm() * Eigen::Matrix3f::Identity() - r * r.transpose());
    EXPECT_TRUE(moved.rotational.to_matrix().isApprox(expected, 1e-6f));
}

// A solid box about its centre, moved off-centre: Ī about the new origin is
// Ī_c + m(|d|²1 − d dᵀ), d the centre seen from the new origin.
TEST(RigidBodyInertia, BoxTranslatedFollowsParallelAxisTheorem) {
    const float m = 3.0f;
    const Eigen::Vector3f size(1.0f, 2.0f, 0.5f);
    const SymmetricMatrix3 ic{{m / 12 * (4.0f + 0.25f), 0, 0, m / 12 * (1.0f + 0.25f), 0, m / 12 * (1.0f + 4.0f)}};
    const Eigen::Vector3f c(0.2f, 0.3f, -0.1f);  // centre of mass in the source frame
    const Eigen::Matrix3f ic_c = ic.to_matrix();
    // Inertia about the source origin, by the parallel-axis theorem.
    const RigidBodyInertia body{
        SymmetricMatrix3::from_matrix(ic_c + m * (c.squaredNorm() * Eigen::Matrix3f::Identity() - c * c.transpose())),
        m, m * c};
    const Eigen::Vector3f r(-1.0f, 0.5f, 2.0f);
    const auto moved = PluckerTransform{Eigen::Matrix3f::Identity(), r}.transform_inertia(body);
    const Eigen::Vector3f d = c - r;
    const Eigen::Matrix3f expected = ic_c + m * (d.squaredNorm() * Eigen::Matrix3f::Identity() - d * d.transpose());
    EXPECT_TRUE(moved.rotational.to_matrix().isApprox(expected, 1e-5f));
    expect_near(moved.center_of_mass(), d);
}

TEST(RigidBodyInertia, PureRotationRotatesTensorAndMoment) {
    const RigidBodyInertia body{SymmetricMatrix3{{1.0f, 0.1f, -0.2f, 2.0f, 0.3f, 3.0f}}, 1.5f, {0.4f, -0.2f, 0.9f}};
    const PluckerTransform x{Eigen::AngleAxisf(0.9f, Eigen::Vector3f(1, -1, 2).normalized()).toRotationMatrix(),
                             Eigen::Vector3f::Zero()};
    const auto out = x.transform_inertia(body);
    const Eigen::Matrix3f expected = x.rotation * body.rotational.to_matrix() * x.rotation.transpose();
    EXPECT_TRUE(out.rotational.to_matrix().isApprox(expected, 1e-5f));
    expect_near(out.first_moment, x.rotation * body.first_moment);
}

// General case against the 6x6 identity X*·I·X⁻¹ = X⁻ᵀ·I·X⁻¹.
TEST(RigidBodyInertia, TransformMatchesSpatialCongruence) {
    const RigidBodyInertia body{SymmetricMatrix3{{1.0f, 0.1f, -0.2f, 2.0f, 0.3f, 3.0f}}, 1.5f, {0.4f, -0.2f, 0.9f}};
    const Eigen::Matrix<float, 6, 6> xinv = motion_matrix(kA.inverse());
    const Eigen::Matrix<float, 6, 6> expected = xinv.transpose() * inertia_matrix(body) * xinv;
    EXPECT_TRUE(inertia_matrix(kA.transform_inertia(body)).isApprox(expected, 1e-4f));
    // I·v is frame-covariant: X*(I v) = (X I)(X v).
    expect_near_v(kA.apply_force(body * kMotion), kA.transform_inertia(body) * kA.apply_motion(kMotion));
}

TEST(RigidBodyInertia, CenterOfMass) {
    EXPECT_EQ(RigidBodyInertia({SymmetricMatrix3::zero(), 2.0f, {2.0f, 4.0f, 6.0f}}).center_of_mass(),
              Eigen::Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(RigidBodyInertia({SymmetricMatrix3::zero(), 1e-8f, {2.0f, 4.0f, 6.0f}}).center_of_mass(),
              Eigen::Vector3f::Zero());
    EXPECT_EQ(RigidBodyInertia::zero().center_of_mass(), Eigen::Vector3f::Zero());
}

// Motion cross product: d/dt of a vector fixed in a frame spinning with v.
TEST(SpatialVector, CrossProductsAreDual) {
    using namespace tarquen_math::spatial::spatial_vec;
    const MotionVector u{{1.0f, 0.0f, -0.5f}, {0.2f, 0.7f, 0.1f}};
    // (v ×ₘ u)·f = −u·(v ×_f f)
    EXPECT_NEAR(dot(cross_motion(kMotion, u), kForce), -dot(u, cross_force(kMotion, kForce)), 1e-5f);
    const MotionVector self = cross_motion(kMotion, kMotion);
    expect_near(self.angular, Eigen::Vector3f::Zero());
    expect_near(self.linear, Eigen::Vector3f::Zero());
}
