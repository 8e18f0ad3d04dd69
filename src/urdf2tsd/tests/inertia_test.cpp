/*
 * Checks how an inertial element becomes mass, position, principal moments and an orientation. The
 * tests rebuild the tensor from the result instead of comparing axes, because the order and signs
 * of principal axes are not unique.
 */
#include "support.hpp"

#include <Eigen/Eigenvalues>

namespace {

using namespace urdf2tsd::testing;

std::string with_inertial(std::string_view inertial) {
    return robot(R"(<link name="a"><inertial>)" + std::string(inertial) + "</inertial></link>");
}

TEST(UrdfInertia, AnOffAxisTensorIsSplitIntoPrincipalMomentsAndAxes) {
    const tsd::World world = load(with_inertial(R"(
        <origin xyz="0.1 0.2 0.3" rpy="0.3 -0.2 0.5"/><mass value="2"/>
        <inertia ixx="0.5" ixy="0.1" ixz="-0.05" iyy="0.4" iyz="0.08" izz="0.3"/>)"));
    const tsd::physics::Inertia& inertial = link(world, "a").inertial;
    ASSERT_TRUE(inertial.mass && inertial.pos && inertial.orientation && inertial.diag_inertia);
    EXPECT_EQ(*inertial.mass, 2.0f);
    EXPECT_EQ(*inertial.pos, Eigen::Vector3f(0.1f, 0.2f, 0.3f));
    Eigen::Matrix3f tensor;
    tensor << 0.5f, 0.1f, -0.05f, 0.1f, 0.4f, 0.08f, -0.05f, 0.08f, 0.3f;
    // The orientation holds the origin's rotation in front of the principal axes.
    const Eigen::Matrix3f origin = (Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitZ()) * Eigen::AngleAxisf(-0.2f, Eigen::Vector3f::UnitY()) *
                                    Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitX()))
                                       .toRotationMatrix();
    // The stored orientation is origin times axes, so multiplying by the transposed origin leaves
    // the principal axes in the tensor's own frame.
    const Eigen::Matrix3f axes = origin.transpose() * inertial.orientation->toRotationMatrix();
    const Eigen::Matrix3f rebuilt = axes * inertial.diag_inertia->asDiagonal() * axes.transpose();
    EXPECT_TRUE(rebuilt.isApprox(tensor, 1e-5f)) << rebuilt;
    Eigen::Vector3f moments = *inertial.diag_inertia;
    // The solver returns eigenvalues in increasing order, while the loader may store the moments
    // in another.
    std::sort(moments.data(), moments.data() + 3);
    EXPECT_TRUE(moments.isApprox(Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f>(tensor).eigenvalues(), 1e-5f));
}

TEST(UrdfInertia, ADiagonalTensorKeepsItsMomentsAndZeroMassAuthorsNothing) {
    const tsd::World diagonal_world = load(with_inertial(R"(<mass value="1"/><inertia ixx="0.1" iyy="0.2" izz="0.3"/>)"));
    const tsd::physics::Inertia& diagonal = link(diagonal_world, "a").inertial;
    // An already diagonal tensor keeps the order xx, yy, zz and gets an exact identity rotation.
    EXPECT_EQ(*diagonal.diag_inertia, Eigen::Vector3f(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(diagonal.orientation->coeffs(), Eigen::Quaternionf::Identity().coeffs());

    // A zero mass discards the given tensor too, so the result equals that of a link without an
    // inertial element.
    for (const auto& text : {with_inertial(R"(<mass value="0"/><inertia ixx="1" iyy="1" izz="1"/>)"), robot(R"(<link name="a"/>)")}) {
        const tsd::World world = load(text);
        const tsd::physics::Inertia& none = link(world, "a").inertial;
        EXPECT_FALSE(none.mass || none.pos || none.orientation || none.diag_inertia);
    }
}

}  // namespace
