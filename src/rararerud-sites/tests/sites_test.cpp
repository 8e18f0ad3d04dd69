/*
 * Checks site compilation and the site view on small scenes compiled with the sites plug-in. One
 * test fixes the order, names and bound of compiled sites, one compares the Jacobian with central
 * differences, and one covers a site fixed in the world. State is read only after a forward pass,
 * since writing positions alone does not move the links.
 */
#include "test_support/world_scene.hpp"

#include "rararerud_sites/builder.hpp"
#include "rararerud_sites/model.hpp"

#include <rararerud_hl/compile/worldbound.hpp>
#include <rararerud_hl/model/viewer.hpp>

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace rararerud_hl::testing;
using rararerud_hl::model::viewer::SceneTreeViewer;
using rararerud_sites::model::SiteModel;
using rararerud_sites::model::SiteView;

rararerud_hl::tsd2model::PluginRegistry site_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_sites::builder::CompileSites{});
    return plugins;
}

// Leaves the orientation at the descriptor's default, so the tests vary only name and position.
tsd::multibody::site::Site site(std::optional<std::string> name, const Eigen::Vector3f& position) {
    tsd::multibody::site::Site out;
    out.name = std::move(name);
    out.position = position;
    return out;
}

TEST(CompileSites, WorldSitesComeFirstThenLinkSitesInLinkOrder) {
    // Links are numbered parent before child, then body by body: `first` is 0, its child 1 and
    // `second` 2.
    auto first = link("first", {link("child")});
    first.sites = {site("a", Eigen::Vector3f::Zero())};
    first.children[0].sites = {site(std::nullopt, Eigen::Vector3f::Zero())};
    auto second = at(link("second"), Eigen::Vector3f(0, 0, 3));
    second.sites = {site("far", Eigen::Vector3f(0, 4, 0))};
    tsd::World world = world_of({body(first), body(second)});
    world.hierarchy.sites = {site("w", Eigen::Vector3f(-2, 0, 0))};
    const auto model = compile_world(world, site_plugins());
    const auto& sites = model.components().get<SiteModel>();
    ASSERT_EQ(sites.sites.size(), 4u);
    EXPECT_FALSE(sites.sites[0].attachment);
    EXPECT_EQ(sites.sites[1].attachment, std::optional<std::uint64_t>(0));
    EXPECT_EQ(sites.sites[2].attachment, std::optional<std::uint64_t>(1));
    EXPECT_EQ(sites.sites[3].attachment, std::optional<std::uint64_t>(2));
    // Four sites but three names, because the child's site has none.
    EXPECT_EQ(sites.names.size(), 3u);
    EXPECT_EQ(sites.names.at("far"), 3u);
    const auto& bound = model.components().get<rararerud_hl::model::WorldBound>();
    // The sites supply x = -2 from `w`, and y = 4 with z = 3 from `far`, which is (0, 4, 0) on a
    // link raised by 3. No site reaches -0.5 or 0.5, so those values show that the earlier bound
    // is widened and not replaced.
    EXPECT_TRUE(bound.min.isApprox(Eigen::Vector3f(-2, -0.5f, 0)));
    EXPECT_TRUE(bound.max.isApprox(Eigen::Vector3f(0.5f, 4, 3)));
}

// A site on the last of three jointed links, against finite differences of
// its world position and rotation.
TEST(SiteView, TheJacobianMatchesFiniteDifferences) {
    int failures = 0;
    for (unsigned seed = 0; seed < 10; ++seed) {
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        const auto vec = [&] { return Eigen::Vector3f(u(rng), u(rng), u(rng)); };
        tsd::multibody::Link tip;
        // Builds the chain from the tip down, because each link takes the finished one as its
        // child. The site goes on link 2, and the ball joint sits in the middle.
        for (int k = 2; k >= 0; --k) {
            auto l = with_sphere(at(link("l" + std::to_string(k)), 0.3f * vec()), std::nullopt, 0.05f);
            l.joints = {joint(std::nullopt, k == 1 ? JointType::Ball : JointType::Revolute, vec().normalized())};
            l.joints[0].pos = 0.1f * vec();
            if (k < 2) l.children = {tip};
            else l.sites = {site("s", 0.2f * vec())};
            tip = l;
        }
        CompiledWorld w(compile_world(world_of({body(tip)}), site_plugins()));
        const SceneTreeViewer viewer(w.model);
        const auto& sites = w.model.components().get<SiteModel>();
        const SiteView view(sites.sites.at(0), viewer);
        std::vector<float> q = w.dofs().pos;
        // The six positions are one for the first revolute joint, four for the ball as x, y, z, w,
        // and one for the last joint. The velocities number only five, so index 5 here pairs with
        // velocity DOF 4.
        q[0] = u(rng);
        q[5] = u(rng);
        const Eigen::Quaternionf ball = Eigen::Quaternionf(Eigen::AngleAxisf(u(rng), vec().normalized()));
        q[1] = ball.x();
        q[2] = ball.y();
        q[3] = ball.z();
        q[4] = ball.w();
        w.dofs().pos = q;
        w.forward();
        const std::vector<float> jac = view.get_jacobian(w.world.state);
        const auto indices = view.dof_vel_indices();
        // The tip's joint comes first and the root's last, with the ball's three DOFs in ascending
        // order between them.
        ASSERT_EQ(indices, (std::vector<std::uint64_t>{4, 1, 2, 3, 0}));
        const auto frame = [&](const Eigen::Vector3f& dw, std::uint64_t dof, float dq) {
            // Starts from the unmoved `q` each time, so one difference never carries over into the
            // next.
            auto moved = q;
            if (dof == 0 || dof == 4) {
                moved[dof == 0 ? 0 : 5] += dq;
            } else {
                // The ball's velocity DOFs are body-frame angular rates.
                Eigen::Quaternionf r(q[4], q[1], q[2], q[3]);
                // Multiplying on the right applies the small turn in the ball's own frame; on the
                // left it would be a world-frame turn and the columns would not match.
                r = r * Eigen::Quaternionf(Eigen::AngleAxisf(dq, dw));
                moved[1] = r.x();
                moved[2] = r.y();
                moved[3] = r.z();
                moved[4] = r.w();
            }
            w.dofs().pos = moved;
            w.forward();
            return view.get_world_transform(w.world.state);
        };
        const float eps = 2e-3f;
        for (std::size_t j = 0; j < indices.size(); ++j) {
            const std::uint64_t d = indices[j];
            Eigen::Vector3f axis = Eigen::Vector3f::Zero();
            if (d >= 1 && d <= 3) axis[static_cast<int>(d - 1)] = 1.0f;
            const auto [r1, p1] = frame(axis, d, eps);
            const auto [r0, p0] = frame(axis, d, -eps);
            // The relative rotation between the two moved poses, taken in world axes. Its angle
            // covers a change of 2 * eps = 0.004 in the coordinate, hence the division below.
            const Eigen::AngleAxisf turn(Eigen::Matrix3f(r1 * r0.transpose()));
            const Eigen::Vector3f angular = turn.axis() * turn.angle() / (2 * eps);
            const Eigen::Vector3f linear = (p1 - p0) / (2 * eps);
            // Each DOF owns six consecutive floats, angular part first, so column 2 starts at
            // float 12.
            const Eigen::Map<const Eigen::Matrix<float, 6, 1>> column(jac.data() + 6 * j);
            // Counted instead of asserted, so all 50 columns (ten seeds, five DOFs) are compared
            // before the test reports.
            if (!(column.head<3>() - angular).isZero(2e-3f) || !(column.tail<3>() - linear).isZero(2e-3f)) ++failures;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(SiteView, AWorldSiteIsItsOwnPoseWithNoDofs) {
    // The jointed arm gives the model a DOF of its own, so the empty results below come from the
    // site having no link and not from a model that cannot move.
    tsd::World world = world_of({body(with_sphere(with_joint(link("arm"), "j"), "s"))});
    world.hierarchy.sites = {site("w", Eigen::Vector3f(1, 2, 3))};
    CompiledWorld w(compile_world(world, site_plugins()));
    w.forward();
    const SceneTreeViewer viewer(w.model);
    const SiteView view(w.model.components().get<SiteModel>().sites.at(0), viewer);
    EXPECT_TRUE(view.get_world_transform(w.world.state).second.isApprox(Eigen::Vector3f(1, 2, 3)));
    EXPECT_TRUE(view.dof_vel_indices().empty());
    EXPECT_TRUE(view.get_jacobian(w.world.state).empty());
}

}  // namespace
