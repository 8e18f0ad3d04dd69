/*
 * Checks constraint Jacobian rows on a five-link branching tree, mostly against central
 * differences of the positions. A test builds a Tree, takes the world axes at its positions (six
 * floats per velocity DOF, angular part first), lists links with path(), and feeds both to a
 * Jacobian or to a row of the constraint buffer. The gradient() helper shifts one DOF at a time
 * through moved() and measures the same quantity from freshly computed link transforms. Further
 * tests hold the dense writer, the projected side and the buffer rows against one another, so
 * weights and signs have to agree between them.
 */
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "rararerud_core/pipeline/constraints/jacobi.hpp"

#include "fixture.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace constraints_test {
namespace {

using rc::model::scene::LinkTraversalPath;
using namespace rc::pipeline::constraints::jacobi;
namespace buffer = rc::pipeline::constraints::buffer;

// The step trades truncation against rounding. Floats near 1 are spaced about 1.2e-7 apart, which
// divided by 2 * kEps leaves noise near 6e-5, well under kTol; a much smaller step would lift that
// noise above the tolerance.
constexpr float kEps = 1e-3f;
constexpr float kTol = 2e-3f;

/// A branching tree with every joint kind: 1 hinge z, 2 hinge y, 3 slide,
/// 4 ball (the arm) and 5 hinge x branching off link 1.
struct Tree {
    rc::model::Model model;
    std::vector<float> pos;

    Tree() : model(build()) {
        const auto& s = scene();
        // Supplies a vector of full length, which the plain indexing below relies on. Its eight
        // entries are hinge, hinge, slide, four for the ball and hinge, and all are overwritten,
        // so no joint is tested at its initial value, where a mistaken frame could go unnoticed.
        pos = rc::data::kinematics::DofKinematics::get_init_dof_pos(s.joints);
        const Eigen::Quaternionf ball =
            Eigen::Quaternionf(Eigen::AngleAxisf(0.7f, Eigen::Vector3f(1, 2, 3).normalized()));
        pos[joint(1).dof_pos_index] = 0.4f;
        pos[joint(2).dof_pos_index] = -0.9f;
        pos[joint(3).dof_pos_index] = 0.25f;
        // Eigen's coeffs() runs x, y, z, w, so the ball's positions 3 to 6 hold the scalar part
        // last.
        for (int k = 0; k < 4; ++k) pos[joint(4).dof_pos_index + k] = ball.coeffs()[k];
        pos[joint(5).dof_pos_index] = 1.1f;
    }

    static rc::model::Model build() {
        LowPhySceneBuilder b(2);
        const auto l1 =
            b.add_link(joint_link(0, rc::model::joint::kHinge, {0.1f, 0.0f, 0.3f}, Eigen::Vector3f::UnitZ()));
        const auto l2 =
            b.add_link(joint_link(l1, rc::model::joint::kHinge, {1.0f, 0.0f, 0.0f}, Eigen::Vector3f::UnitY()));
        const auto l3 = b.add_link(joint_link(l2, rc::model::joint::kSlide, {0.0f, 0.5f, 0.0f}, {1.0f, 1.0f, 0.0f}));
        b.add_link(joint_link(l3, rc::model::joint::kBall, {0.3f, 0.0f, 0.2f}));
        // Hangs on link 1 rather than on the end of the arm, so the paths to links 4 and 5 have
        // DOF 0 in common and nothing else. The tests on shared DOFs depend on this.
        b.add_link(joint_link(l1, rc::model::joint::kHinge, {0.0f, 1.0f, 0.0f}, Eigen::Vector3f::UnitX(),
                              Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f::UnitZ()))));
        return make_model(std::move(b));
    }

    const rc::model::scene::LowPhyScene& scene() const {
        return model.components().get<rc::model::scene::LowPhyScene>();
    }
    const rc::model::joint::LowJoint& joint(std::uint64_t link) const {
        // A link stores an index into the joint list, so the lookup takes two steps.
        return scene().joints.joints[scene().links[link].joint];
    }
    LinkTraversalPath path(std::uint64_t link) const {
        LinkTraversalPath p;
        p.rebuild_from(scene(), link, false);
        return p;
    }

    /// Positions moved by `eps` along velocity DOF `dof` (a ball DOF turns
    /// the joint about its child-frame axis).
    std::vector<float> moved(std::uint64_t dof, float eps) const {
        // Works on a copy, so successive calls all start from the same base positions and steps do
        // not add up.
        std::vector<float> q = pos;
        for (const auto& j : scene().joints.joints) {
            // Finds the joint whose velocity range holds the DOF. DOF 4 falls in the ball's range
            // 3 to 5, at offset 1, and so turns the ball about its y axis.
            if (dof < j.dof_vel_index || dof >= j.dof_vel_index + j.num_dof()) continue;
            if (j.kind != rc::model::joint::kBall) {
                // Position and velocity indices drift apart after a ball joint, which has four
                // positions but three velocities: the last hinge is DOF 6 but position 7.
                q[j.dof_pos_index + (dof - j.dof_vel_index)] += eps;
            } else {
                // Eigen's constructor takes w first although the storage has it last, hence the
                // offset 3 in front.
                Eigen::Quaternionf r(q[j.dof_pos_index + 3], q[j.dof_pos_index], q[j.dof_pos_index + 1],
                                     q[j.dof_pos_index + 2]);
                // Multiplying on the right applies the small turn in the child frame. On the left
                // it would turn about the parent's axes, and the gradient would no longer match
                // the ball's DOFs.
                r = r * Eigen::Quaternionf(Eigen::AngleAxisf(eps, Eigen::Vector3f::Unit(dof - j.dof_vel_index)));
                for (int k = 0; k < 4; ++k) q[j.dof_pos_index + k] = r.coeffs()[k];
            }
        }
        return q;
    }

    /// Central differences of a scalar function of the positions, per velocity DOF.
    std::vector<float> gradient(const std::function<float(const std::vector<float>&)>& f) const {
        std::vector<float> g(scene().num_dof_vel);
        // The error terms of even order cancel between the two sides, leaving one of order kEps
        // squared. Each DOF costs two evaluations of f.
        for (std::uint64_t d = 0; d < g.size(); ++d) g[d] = (f(moved(d, kEps)) - f(moved(d, -kEps))) / (2 * kEps);
        return g;
    }
};

void expect_near_rows(const std::vector<float>& actual, const std::vector<float>& expected) {
    // Guards the indexing below. A failure here leaves this helper but not the calling test.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t d = 0; d < actual.size(); ++d) EXPECT_NEAR(actual[d], expected[d], kTol) << "DOF " << d;
}

TEST(Jacobi, PathDofsAscendFromTheRootAndSkipTheWorldLink) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    LinkTraversalPath path;
    path.rebuild_from(tree.scene(), 4, true);
    std::vector<std::uint64_t> dofs;
    PathDofSequence(tree.scene(), path.links, axes.axes).for_each([&](const PathDof& d) { dofs.push_back(d.dof); });
    // The ball on link 4 contributes three DOFs, 3 to 5. DOF 6 belongs to link 5, which is off
    // this path.
    EXPECT_EQ(dofs, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
}

TEST(Jacobi, PathErrorsAreIndexErrors) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    // The tree's links are numbered 0 to 5, so 99 names none of them.
    const std::vector<std::uint64_t> missing_link{99};
    EXPECT_THROW(PathDofSequence(tree.scene(), missing_link, axes.axes).next(), rc::IndexError);
    // Eighteen floats cover DOFs 0 to 2, while the path to link 4 reaches DOF 5.
    const std::vector<float> short_axes(6 * 3);
    const auto path = tree.path(4);
    // Construction stands outside the expected throw: the sequence may be built on short axes, and
    // the error has to come from walking it.
    PathDofSequence seq(tree.scene(), path.links, short_axes);
    EXPECT_THROW(seq.for_each([](const PathDof&) {}), rc::IndexError);

    const rc::pipeline::forward::DofWorldAxes world{axes.axes};
    const LinkPairLinearConstraintJacobi jac{tree.scene(), path, path, world, {}, {}, Eigen::Vector3f::UnitX()};
    // Three entries cannot hold DOFs 3 to 5 of the path, so the writer has to throw instead of
    // writing past the end.
    std::vector<float> row(3);
    EXPECT_THROW(jac.write_to_slice(row), rc::IndexError);
}

TEST(Jacobi, LinearPairRowIsTheGradientOfTheSeparationAlongTheDirection) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    const auto transforms = link_transforms(tree.scene(), tree.pos);
    const Eigen::Vector3f local_a(0.2f, -0.1f, 0.4f);
    const Eigen::Vector3f local_b(-0.3f, 0.25f, 0.15f);
    const Eigen::Vector3f n = Eigen::Vector3f(0.3f, -0.5f, 0.8f).normalized();
    const auto path_a = tree.path(5);
    const auto path_b = tree.path(4);
    const LinkPairLinearConstraintJacobi jac{tree.scene(),
                                             path_a,
                                             path_b,
                                             axes,
                                             world_point(transforms[5], local_a),
                                             world_point(transforms[4], local_b),
                                             n};
    std::vector<float> row(tree.scene().num_dof_vel, 0.0f);
    jac.write_to_slice(row);

    // The direction n and the two local points stay fixed while the transforms are recomputed for
    // each shifted position. Side b counts positive and side a negative, so the row is the rate of
    // n · (p_b − p_a).
    const auto expected = tree.gradient([&](const std::vector<float>& q) {
        const auto t = link_transforms(tree.scene(), q);
        return n.dot(world_point(t[4], local_b) - world_point(t[5], local_a));
    });
    expect_near_rows(row, expected);

    // Link 1's hinge lies on both paths: it moves both points rigidly.
    const Eigen::Vector3f omega1(axes.axes[0], axes.axes[1], axes.axes[2]);
    // The hinge's own origin cancels in the difference of the two points, so the distance between
    // them is enough. No differencing is involved, which allows a tighter tolerance than kTol.
    EXPECT_NEAR(row[0], n.dot(omega1.cross(jac.point_b - jac.point_a)), 1e-5f);
}

TEST(Jacobi, ProjectBAndTheLinkPairSourceAgreeWithTheDenseWriter) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    const auto path_a = tree.path(5);
    const auto path_b = tree.path(4);
    const Eigen::Vector3f n = Eigen::Vector3f(0.0f, 0.6f, 0.8f);
    const LinkPairLinearConstraintJacobi jac{tree.scene(),        path_a, path_b, axes, {0.5f, 1.0f, 0.2f},
                                             {1.2f, 0.4f, -0.3f}, n};
    std::vector<float> dense(tree.scene().num_dof_vel, 0.0f);
    jac.write_to_slice(dense);

    const LinkLinearConstraintJacobi b = jac.project_b();
    // A body point p moves with v + ω × p, and its component along n is ω · (p × n) + v · n. That
    // gives the angular weights p_b × n, here (0.5, −0.96, 0.72), and the linear weights n.
    EXPECT_EQ(b.angular_weights, jac.point_b.cross(n));
    EXPECT_EQ(b.linear_weights, n);
    std::vector<float> b_only(dense.size(), 0.0f);
    // An empty path for side a contributes no DOFs, which leaves the share of side b alone.
    const LinkPairLinearConstraintJacobi b_side{tree.scene(), LinkTraversalPath{}, path_b, axes,
                                                jac.point_a,  jac.point_b,         n};
    b_side.write_to_slice(b_only);
    auto dofs = b.dofs();
    while (const auto d = dofs.next()) {
        EXPECT_FLOAT_EQ(d->dot(b.weights()), b_only[d->dof]);
    }

    buffer::GenericConstraintBuffer<buffer::UnilateralForceParams> rows;
    rows.reset(dense.size());
    Vector6f w_a;
    // Side a carries its minus sign inside the weights: n × p_a is −(p_a × n), here (−0.68, 0.4,
    // −0.3). The buffer can then add both sides, and DOF 0 receives the sum.
    w_a << n.cross(jac.point_a), -n;
    Vector6f w_b;
    w_b << jac.point_b.cross(n), n;
    ASSERT_TRUE(rows.push(buffer::LinkPairRow{tree.scene(), path_a, path_b, axes.axes, w_a, w_b}, {}, 0.0f).pushed);
    // The same two paths listed once, as a contact's rows share them, give
    // the same entries, the shared ancestors' included.
    LinkPairDofs listed;
    listed.rebuild(PathDofSequence(tree.scene(), path_a.links, axes.axes),
                   PathDofSequence(tree.scene(), path_b.links, axes.axes));
    ASSERT_TRUE(rows.push(buffer::PairDofRow{listed.dofs, w_a, w_b}, {}, 0.0f).pushed);
    const auto row = rows.row(0);
    const auto listed_row = rows.row(1);
    EXPECT_EQ(std::vector<std::uint64_t>(listed_row.columns.begin(), listed_row.columns.end()),
              std::vector<std::uint64_t>(row.columns.begin(), row.columns.end()));
    // Compared exactly, not within a tolerance: both sources must arrive at the same floats.
    EXPECT_EQ(std::vector<float>(listed_row.values.begin(), listed_row.values.end()),
              std::vector<float>(row.values.begin(), row.values.end()));
    std::vector<float> from_buffer(dense.size(), 0.0f);
    for (std::size_t k = 0; k < row.columns.size(); ++k) {
        if (k > 0) {
            // Strictly rising columns also rule out duplicates. The plain assignment below would
            // hide a shared DOF stored twice, since the second value would replace the first.
            EXPECT_LT(row.columns[k - 1], row.columns[k]);
        }
        from_buffer[row.columns[k]] = row.values[k];
    }
    for (std::size_t d = 0; d < dense.size(); ++d) {
        // The buffer leaves out entries of magnitude 1e-4 or less, while the dense row keeps them.
        // A dense value of 5e-5 is therefore expected as 0 here.
        EXPECT_NEAR(from_buffer[d], std::fabs(dense[d]) > 1e-4f ? dense[d] : 0.0f, 1e-6f) << "DOF " << d;
    }
}

TEST(Jacobi, AngularPairSourceGivesTheRelativeRotationRateAndDropsSharedDofs) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    const auto path_a = tree.path(5);
    const auto path_b = tree.path(4);
    const Eigen::Vector3f u = Eigen::Vector3f(0.2f, 0.9f, -0.4f).normalized();
    buffer::GenericConstraintBuffer<buffer::UnilateralForceParams> rows;
    rows.reset(tree.scene().num_dof_vel);
    ASSERT_TRUE(rows.push(buffer::LinkPairAngularRow{tree.scene(), path_a, path_b, axes.axes, -u, u}, {}, 0.0f).pushed);
    const auto row = rows.row(0);
    const auto omega = [&](std::uint64_t d) {
        return Eigen::Vector3f(axes.axes[6 * d], axes.axes[6 * d + 1], axes.axes[6 * d + 2]);
    };
    // DOF 0 (link 1) moves both links alike; DOF 2 (the slide) turns nothing.
    std::vector<std::uint64_t> expected_columns;
    std::vector<float> expected_values;
    // These DOFs lie on the path to link 4 alone, so they enter with +u.
    for (std::uint64_t d : {1, 3, 4, 5}) {
        if (std::fabs(u.dot(omega(d))) <= 1e-4f) continue;
        expected_columns.push_back(d);
        expected_values.push_back(u.dot(omega(d)));
    }
    // DOF 6 lies on side a alone, hence the minus sign. It is appended last because the columns
    // ascend.
    if (std::fabs(u.dot(omega(6))) > 1e-4f) {
        expected_columns.push_back(6);
        expected_values.push_back(-u.dot(omega(6)));
    }
    EXPECT_EQ(std::vector<std::uint64_t>(row.columns.begin(), row.columns.end()), expected_columns);
    ASSERT_EQ(row.values.size(), expected_values.size());
    for (std::size_t k = 0; k < expected_values.size(); ++k) EXPECT_NEAR(row.values[k], expected_values[k], 1e-6f);
}

TEST(Jacobi, RotationalRowIsTheGradientOfTheWeightedErrorQuaternion) {
    const Tree tree;
    const auto axes = world_axes(tree.scene(), tree.pos);
    const auto transforms = link_transforms(tree.scene(), tree.pos);
    const Eigen::Quaternionf q_left(Eigen::AngleAxisf(0.5f, Eigen::Vector3f(0, 1, 1).normalized()));
    const Eigen::Quaternionf q_tail(Eigen::AngleAxisf(-0.8f, Eigen::Vector3f(1, 0, 1).normalized()));
    const Eigen::Vector3f w(0.7f, -1.3f, 0.4f);
    const float s = 1.5f;
    const Eigen::Quaternionf q0 = world_orientation(transforms[4]);
    const auto error = [&](const std::vector<float>& q) {
        Eigen::Quaternionf orientation = world_orientation(link_transforms(tree.scene(), q)[4]);
        // q and −q are the same rotation but have opposite vector parts. Without keeping to the
        // side of q0, a sign change between the two samples would show up as a jump divided by 2 *
        // kEps.
        if (orientation.dot(q0) < 0.0f) orientation.coeffs() *= -1.0f;
        return s * w.dot((q_left * orientation * q_tail).vec());
    };
    const auto expected = tree.gradient(error);

    const auto path = tree.path(4);
    const LinkTraversalPath world_path;
    // The signs run opposite to the linear row: a link on the first path gives the positive
    // gradient here, and one on the second gives the negative. The empty path stands for the fixed
    // world.
    const LinkRotConstraintJacobi on_a{tree.scene(), path, world_path, axes, q0 * q_tail, q_left, w, s};
    std::vector<float> row_a(tree.scene().num_dof_vel, 0.0f);
    on_a.write_to_slice(row_a);
    expect_near_rows(row_a, expected);

    const LinkRotConstraintJacobi on_b{tree.scene(), world_path, path, axes, q0 * q_tail, q_left, w, s};
    std::vector<float> row_b(tree.scene().num_dof_vel, 0.0f);
    on_b.write_to_slice(row_b);
    for (std::size_t d = 0; d < row_a.size(); ++d) EXPECT_EQ(row_b[d], -row_a[d]);

    // A DOF shared by both paths turns both links alike: no relative rotation.
    const auto other = tree.path(5);
    const LinkRotConstraintJacobi shared{tree.scene(), path, other, axes, q0 * q_tail, q_left, w, s};
    std::vector<float> row_shared(tree.scene().num_dof_vel, 0.0f);
    shared.write_to_slice(row_shared);
    // Exactly zero, not merely small: the two contributions of a shared DOF must leave no residue.
    EXPECT_EQ(row_shared[0], 0.0f);
}

}  // namespace
}  // namespace constraints_test
