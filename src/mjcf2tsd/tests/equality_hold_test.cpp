// Connects, welds and joint couplings hold while the bodies move: checked
// against closed forms and invariants, away from the world origin and with
// bodies of unequal mass.

#include "lagrangian_chain.hpp"
#include "road_support.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace mjcf2tsd::testing;
using rararerud_hl::testing::CompiledWorld;

std::string text(const Eigen::Vector3f& v) { return fmt::format("{} {} {}", v.x(), v.y(), v.z()); }

const rararerud_core::data::kinematics::GlobalTransforms& transforms(const CompiledWorld& w) {
    return w.world.state.components.get<rararerud_core::data::kinematics::GlobalTransforms>();
}

/// World position of low-level link `link`'s frame point `local`.
Eigen::Vector3f point_of(const CompiledWorld& w, std::uint64_t link, const Eigen::Vector3f& local) {
    const auto& x = transforms(w).transforms.at(link);
    return x.rotation.transpose() * local + x.translation;
}

/// A ball of the test scenes: on `link`, centred at `local`.
struct Ball {
    std::uint64_t link;
    Eigen::Vector3f local;
    double mass;
};

/// Kinetic plus potential energy of balls of radius 0.02 under `g` along −z.
double energy(const CompiledWorld& w, const std::vector<Ball>& balls, double g = 9.81) {
    const auto& kinematics = w.world.state.components.get<rararerud_core::data::kinematics::LinkKinematics>();
    double sum = 0.0;
    for (const Ball& ball : balls) {
        const auto v = kinematics.get_link_velocity_base(ball.link, transforms(w));
        const Eigen::Vector3f p = point_of(w, ball.link, ball.local);
        const double inertia = 0.4 * ball.mass * 0.02 * 0.02;
        sum += 0.5 * ball.mass * (v.linear + v.angular.cross(p)).squaredNorm() + 0.5 * inertia * v.angular.squaredNorm() +
               ball.mass * g * p.z();
    }
    return sum;
}

std::string ball_geom(const Eigen::Vector3f& at, double mass) {
    return fmt::format(R"(<geom type="sphere" size="0.02" pos="{}" mass="{}" contype="0" conaffinity="0"/>)", text(at), mass);
}

// A 0.5 kg ball 0.2 m from its pivot, released level, on a hinge and on a
// connect to the world, for 4 s without damping. The body's pinned point
// stays at the pivot, and the ball swings as high as on the hinge (within
// 1 % of m·g·L): the pinned point sags by the same share of gravity however
// the body is turned, so the rows' damping finds no sag that comes and
// goes: it stays straight below the pivot, as deep as within 10 %. The
// ball hangs 0.2 m from the free body's origin, so the rows see a light
// lever at every angle.
TEST(EqualityHolds, AConnectPendulumSwingsAsHighAsTheHingeOne) {
    const Eigen::Vector3f pivot(0.7F, -0.4F, 1.3F);
    const double length = 0.2;
    const std::string ball = ball_geom(Eigen::Vector3f(0.2F, 0, 0), 0.5);
    struct Case {
        const char* solref;
        double loss;
    };
    for (const Case& row : {Case{"0.02 1", 0.01}, Case{"0.004 1", 0.01}}) {
        auto connect = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
          <body name="arm" pos="{}"><freejoint/>{}</body></worldbody>
          <equality><connect body1="arm" anchor="0 0 0" solref="{}"/></equality></mujoco>)",
                                            text(pivot), ball, row.solref));
        auto reference = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
          <body name="arm" pos="{}"><joint axis="0 1 0"/>{}</body></worldbody></mujoco>)",
                                              text(pivot), ball));
        const std::uint64_t hinge_arm = reference.low_link("arm"), connect_arm = connect.low_link("arm");
        float wander = 0.0F, aside = 0.0F, shallowest = 1e9F, deepest = 0.0F;
        double top_hinge = -1e9, top_connect = -1e9;
        // The last 0.6 s hold more than half a period, so a highest point of the swing.
        for (int step = 1; step <= 2000; ++step) {
            reference.step();
            connect.step();
            const Eigen::Vector3f sag = point_of(connect, connect_arm, Eigen::Vector3f::Zero()) - pivot;
            wander = std::max(wander, sag.norm());
            // Past the first 0.2 s, in which the rows take up the load.
            if (step > 100) {
                aside = std::max(aside, sag.head<2>().norm());
                shallowest = std::min(shallowest, -sag.z());
                deepest = std::max(deepest, -sag.z());
            }
            if (step > 1700) {
                top_hinge = std::max<double>(top_hinge, point_of(reference, hinge_arm, Eigen::Vector3f(0.2F, 0, 0)).z());
                top_connect = std::max<double>(top_connect, point_of(connect, connect_arm, Eigen::Vector3f(0.2F, 0, 0)).z());
            }
        }
        // The height lost is the energy lost, as a share of m·g·L.
        const double loss_hinge = (pivot.z() - top_hinge) / length, loss_connect = (pivot.z() - top_connect) / length;
        fmt::print("pendulum, solref {}: energy loss hinge {:.4f} connect {:.4f}, pivot wander {:.5f} m, sag {:.6f} to {:.6f} m, "
                   "{:.6f} m aside\n",
                   row.solref, loss_hinge, loss_connect, wander, shallowest, deepest, aside);
        EXPECT_LT(std::abs(loss_connect - loss_hinge), row.loss) << row.solref;
        EXPECT_LT(wander, 1e-3F) << row.solref;
        EXPECT_LT(aside, 0.1F * shallowest) << row.solref;
        EXPECT_LT(deepest - shallowest, 0.1F * deepest) << row.solref;
    }
}

// Without gravity, the same ball spinning about its pivot at 10 rad/s needs
// only the centripetal pull, which comes from the motion alone: the pivot
// holds as on a hinge, and the spin keeps its energy (within 0.1 % in 4 s).
TEST(EqualityHolds, AConnectHoldsABodySpinningAboutItsPivot) {
    const Eigen::Vector3f pivot(0.7F, -0.4F, 1.3F), lever(0.2F, 0, 0);
    auto w = simulate(fmt::format(R"(<mujoco><option timestep="0.002" gravity="0 0 0"/><worldbody>
      <body name="arm" pos="{}"><freejoint/>{}</body></worldbody>
      <equality><connect body1="arm" anchor="0 0 0"/></equality></mujoco>)",
                                  text(pivot), ball_geom(lever, 0.5)));
    const std::uint64_t arm = w.low_link("arm");
    // The free joint's rotation DOFs follow its translation DOFs.
    w.dofs().vel[4] = 10.0F;
    w.forward();
    const std::vector<Ball> ball{{arm, lever, 0.5}};
    const double start = energy(w, ball, 0.0);
    float wander = 0.0F;
    for (int step = 0; step < 2000; ++step) {
        w.step();
        wander = std::max(wander, (point_of(w, arm, Eigen::Vector3f::Zero()) - pivot).norm());
    }
    const double change = energy(w, ball, 0.0) / start - 1.0;
    fmt::print("spin about a connect: pivot wander {:.6f} m, energy change {:.5f}\n", wander, change);
    EXPECT_LT(wander, 1e-5F);
    EXPECT_LT(std::abs(change), 1e-3);
}

// A box at (2, 0, 1) welded to the world, without an anchor and with
// anchors metres away: the weld holds the box's pose where it is, not about
// the anchor, so no lever arm of the anchor's distance softens it.
TEST(EqualityHolds, AWeldHoldsABodyFarFromItsAnchor) {
    for (const char* anchor : {"", R"(anchor="0 0 0")", R"(anchor="-3 1 4")"}) {
        auto w = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody><body name="box" pos="2 0 1" euler="20 10 0"><freejoint/>
          <geom type="box" size="0.1 0.05 0.02" mass="1.3"/></body></worldbody>
          <equality><weld body1="box" {}/></equality></mujoco>)",
                                      anchor));
        const std::uint64_t box = w.low_link("box");
        w.forward();
        const Eigen::Vector3f start = point_of(w, box, Eigen::Vector3f::Zero());
        float sag = 0.0F;
        for (int step = 0; step < 500; ++step) {
            w.step();
            sag = std::max(sag, (point_of(w, box, Eigen::Vector3f::Zero()) - start).norm());
        }
        fmt::print("weld, anchor [{}]: sag {:.5f} m\n", anchor, sag);
        EXPECT_LT(sag, 1e-3F) << anchor;
    }
}

/// Sets a free body (DOFs 1 to 6, after the arm's hinge at DOF 0) moving
/// with an arm that spins at `spin` about the vertical through `pivot`: its
/// free joint takes its origin's world velocity and the spin in its own axes.
void move_with_arm(CompiledWorld& w, std::uint64_t body, const Eigen::Vector3f& pivot, float spin) {
    const Eigen::Vector3f omega(0, 0, spin);
    const auto& x = transforms(w).transforms.at(body);
    const Eigen::Vector3f origin_velocity = omega.cross(x.translation - pivot), local_omega = x.rotation * omega;
    for (int k = 0; k < 3; ++k) {
        w.dofs().vel[1 + k] = origin_velocity[k];
        w.dofs().vel[4 + k] = local_omega[k];
    }
}

// Without gravity, an arm (1.5 kg ball 0.25 m out) spinning at 10 rad/s
// about a vertical hinge carries a 0.6 kg box welded to it 0.4 m out, the
// box turned so that its principal axes are not the world's. The box needs
// only the centripetal pull, which comes from the motion alone, so the
// weld holds it as rigidly as a connect holds a point, and the arm keeps
// its speed (the spin's angular momentum is kept while the weld holds).
// The box is a free body, or hangs from the arm by a ball joint or a hinge
// off its centre: then three or five of the weld's six rows are pinned by
// the others, some of them barely moved by any DOF.
TEST(EqualityHolds, AWeldHoldsABoxOnASpinningArm) {
    const Eigen::Vector3f pivot(0.7F, -0.4F, 1.3F), at(0.4F, 0.05F, 0.02F);
    const float spin = 10.0F;
    const std::string box_geom = R"(<geom type="box" size="0.06 0.04 0.02" mass="0.6" contype="0" conaffinity="0"/>)";
    struct Case {
        const char* name;
        std::string bodies;
    };
    const std::vector<Case> cases{
        {"free box", fmt::format(R"(<body name="arm" pos="{}"><joint axis="0 0 1"/>{}</body>
           <body name="box" pos="{}" euler="25 -15 40"><freejoint/>{}</body>)",
                                 text(pivot), ball_geom(Eigen::Vector3f(0.25F, 0, 0), 1.5), text(pivot + at), box_geom)},
        {"box on a ball joint", fmt::format(R"(<body name="arm" pos="{}"><joint axis="0 0 1"/>{}
           <body name="box" pos="{}" euler="25 -15 40"><joint type="ball" pos="-0.05 0.03 0"/>{}</body></body>)",
                                            text(pivot), ball_geom(Eigen::Vector3f(0.25F, 0, 0), 1.5), text(at), box_geom)},
        {"box on a hinge", fmt::format(R"(<body name="arm" pos="{}"><joint axis="0 0 1"/>{}
           <body name="box" pos="{}" euler="25 -15 40"><joint axis="0.3 1 0.2" pos="-0.05 0.03 0"/>{}</body></body>)",
                                       text(pivot), ball_geom(Eigen::Vector3f(0.25F, 0, 0), 1.5), text(at), box_geom)},
    };
    for (const Case& row : cases) {
        auto w = simulate(fmt::format(R"(<mujoco><option timestep="0.002" gravity="0 0 0"/><worldbody>{}</worldbody>
          <equality><weld body1="box" body2="arm"/></equality></mujoco>)",
                                      row.bodies));
        const std::uint64_t arm = w.low_link("arm"), box = w.low_link("box");
        w.forward();
        w.dofs().vel[0] = spin;
        const auto& scene = w.model.components().get<rararerud_core::model::scene::LowPhyScene>();
        if (scene.num_dof_vel == 7) move_with_arm(w, box, pivot, spin);
        w.forward();
        // The box's frame origin, in the arm's frame.
        const auto& arm_pose = transforms(w).transforms.at(arm);
        const Eigen::Vector3f held = arm_pose.rotation * (point_of(w, box, Eigen::Vector3f::Zero()) - arm_pose.translation);
        float wander = 0.0F;
        for (int step = 1; step <= 1000; ++step) {
            w.step();
            // Past the first 0.2 s: bodies set moving, not brought up to speed
            // by a step, start with a short transient.
            if (step > 100) wander = std::max(wander, (point_of(w, box, Eigen::Vector3f::Zero()) - point_of(w, arm, held)).norm());
        }
        const float kept = w.dofs().vel[0] / spin;
        fmt::print("weld on a spinning arm, {}: wander {:.7f} m, speed kept {:.5f}\n", row.name, wander, kept);
        EXPECT_LT(wander, 3e-5F) << row.name;
        EXPECT_NEAR(kept, 1.0F, 1e-3F) << row.name;
    }
}

// A 0.4 kg box welded to a 2 kg arm on a vertical hinge, its centre 0.3 m
// beyond the arm's, under gravity, at rest and spinning at 10 rad/s, with
// the box named first and second: the box's weight hangs on the weld either
// way, and the weld holds it within 1 mm and 0.1° of its welded pose in the
// arm for 1 s.
TEST(EqualityHolds, AWeldHoldsItsLoadWhicheverBodyComesFirst) {
    const Eigen::Vector3f pivot(0.5F, 0.3F, 0.8F);
    struct Case {
        const char* weld;
        float spin;
    };
    for (const Case& row : {Case{R"(body1="load" body2="arm")", 0.0F}, Case{R"(body1="arm" body2="load")", 0.0F},
                            Case{R"(body1="load" body2="arm")", 10.0F}, Case{R"(body1="arm" body2="load")", 10.0F}}) {
        auto w = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
          <body name="arm" pos="{}"><joint type="hinge" axis="0 0 1"/>
          <geom type="box" size="0.3 0.02 0.02" pos="0.3 0 0" mass="2" contype="0" conaffinity="0"/></body>
          <body name="load" pos="1.1 0.3 0.8"><freejoint/>
          <geom type="box" size="0.05 0.05 0.05" mass="0.4" contype="0" conaffinity="0"/></body>
          </worldbody><equality><weld {}/></equality></mujoco>)",
                                      text(pivot), row.weld));
        const std::uint64_t arm = w.low_link("arm"), load = w.low_link("load");
        w.forward();
        w.dofs().vel[0] = row.spin;
        move_with_arm(w, load, pivot, row.spin);
        w.forward();
        const auto in_arm = [&] {
            const auto& arm_pose = transforms(w).transforms.at(arm);
            const auto& load_pose = transforms(w).transforms.at(load);
            return std::pair{Eigen::Vector3f(arm_pose.rotation * (load_pose.translation - arm_pose.translation)),
                             Eigen::Matrix3f(arm_pose.rotation * load_pose.rotation.transpose())};
        };
        const auto [held_at, held_turn] = in_arm();
        for (int step = 0; step < 500; ++step) w.step();
        const auto [at, turn] = in_arm();
        const float sag = (at - held_at).norm();
        const float degrees = Eigen::AngleAxisf(turn * held_turn.transpose()).angle() * 180.0F / std::numbers::pi_v<float>;
        fmt::print("weld {}, spin {}: sag {:.6f} m, turn {:.4f} deg\n", row.weld, row.spin, sag, degrees);
        EXPECT_LT(sag, 1e-3F) << row.weld << " spin " << row.spin;
        EXPECT_LT(degrees, 0.1F) << row.weld << " spin " << row.spin;
    }
}

// Without gravity, a tumbling free body (2 kg) swings a leg (0.8 kg) on a
// hinge, and a foot (0.3 kg) on a hinge below the leg is welded to it: the
// weld's six rows pin the one DOF of the foot's hinge, and rounding in the
// rows' shared path through the free joint must ask for no impulse, so the
// foot's hinge stays put and no DOF runs away.
TEST(EqualityHolds, AWeldAcrossAHingeHoldsOnATumblingBody) {
    auto w = simulate(R"(<mujoco><option timestep="0.002" gravity="0 0 0"/><worldbody>
      <body name="base" pos="0.6 -0.8 1.4"><freejoint/>
        <geom type="box" size="0.15 0.1 0.05" mass="2" contype="0" conaffinity="0"/>
        <body name="leg" pos="0.1 0 -0.05"><joint axis="0 1 0"/>
          <geom type="capsule" fromto="0 0 0 0 0 -0.4" size="0.03" mass="0.8" contype="0" conaffinity="0"/>
          <body name="foot" pos="0 0 -0.4"><joint axis="0 1 0.1"/>
            <geom type="box" pos="0.06 0 -0.02" size="0.08 0.04 0.02" mass="0.3" contype="0" conaffinity="0"/></body></body></body>
      </worldbody><equality><weld body1="foot" body2="leg"/></equality></mujoco>)");
    w.forward();
    const std::vector<float> start{0.3F, -0.2F, 0.1F, 3.0F, -5.0F, 7.0F, 4.0F, 0.0F};
    for (std::size_t k = 0; k < start.size(); ++k) w.dofs().vel[k] = start[k];
    w.forward();
    // The ankle is the last joint: its angle the last position coordinate.
    const float rest = w.dofs().pos.back();
    float turned = 0.0F, fastest = 0.0F;
    for (int step = 0; step < 1000; ++step) {
        w.step();
        turned = std::max(turned, std::abs(w.dofs().pos.back() - rest));
        for (const float v : w.dofs().vel) fastest = std::max(fastest, std::abs(v));
    }
    fmt::print("weld across a hinge on a tumbling body: ankle turned {:.6f} rad, fastest DOF {:.3f}\n", turned, fastest);
    EXPECT_LT(turned, 1e-3F);
    EXPECT_LT(fastest, 20.0F);
}

// A mocap hand carried around a circle of 0.2 m at 1 m/s drags a 0.7 kg box
// welded to it: the box's welded point follows the hand within 5 mm.
TEST(EqualityHolds, AMocapWeldDragsAFreeBoxAlongACircle) {
    const Eigen::Vector3f centre(0.6F, 0.3F, 1.1F), offset(0.05F, 0.0F, -0.04F);
    const float radius = 0.2F, speed = 1.0F, dt = 0.002F;
    auto w = simulate(fmt::format(R"(<mujoco><option timestep="{}"/><worldbody>
      <body name="hand" mocap="true" pos="{}"/>
      <body name="box" pos="{}"><freejoint/><geom type="box" size="0.04 0.03 0.02" mass="0.7" contype="0" conaffinity="0"/></body>
      </worldbody><equality><weld body1="box" body2="hand"/></equality></mujoco>)",
                                  dt, text(centre + Eigen::Vector3f(radius, 0, 0)), text(centre + Eigen::Vector3f(radius, 0, 0) + offset)));
    const std::uint64_t box = w.low_link("box");
    const auto& scene = w.model.components().get<rararerud_core::model::scene::LowPhyScene>();
    auto& poses = w.world.state.components.get_mut<rararerud_core::data::kinematics::GlobalTransforms>().transforms;
    const std::size_t hand = scene.links.size();
    float lag = 0.0F;
    for (int step = 1; step <= 1500; ++step) {
        const float angle = speed / radius * dt * static_cast<float>(step);
        const Eigen::Vector3f at = centre + radius * Eigen::Vector3f(std::cos(angle), std::sin(angle), 0.0F);
        poses.at(hand) = tarquen_math::spatial::transform::PluckerTransform::from_pose(Eigen::Quaternionf::Identity(), at);
        w.step();
        // Up to speed after a quarter turn.
        if (step > 150) lag = std::max(lag, (point_of(w, box, Eigen::Vector3f::Zero()) - (at + offset)).norm());
    }
    fmt::print("mocap weld: lag {:.5f} m\n", lag);
    EXPECT_LT(lag, 5e-3F);
}

// A light body (0.3 kg) hung by a connect from the tip of a heavy swinging
// arm (1.5 kg) moves as the same body on a ball joint: the connect is that
// joint, whatever the bodies' masses. Its mass sits off the arm's plane, so
// it swings out of it too.
TEST(EqualityHolds, ALightBodyOnAConnectMovesAsOnABallJoint) {
    const Eigen::Vector3f pivot(-0.3F, 0.5F, 1.2F), elbow(0.25F, 0, 0), hang(0.15F, 0.1F, 0);
    const std::string arm = ball_geom(elbow, 1.5), bob = ball_geom(hang, 0.3);
    auto joint = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
      <body name="arm" pos="{}"><joint axis="0 1 0"/>{}<body name="bob" pos="{}"><joint type="ball"/>{}</body></body>
      </worldbody></mujoco>)",
                                      text(pivot), arm, text(elbow), bob));
    auto connect = simulate(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
      <body name="arm" pos="{}"><joint axis="0 1 0"/>{}</body><body name="bob" pos="{}"><freejoint/>{}</body></worldbody>
      <equality><connect body1="bob" body2="arm" anchor="0 0 0"/></equality></mujoco>)",
                                        text(pivot), arm, text(pivot + elbow), bob));
    const std::uint64_t joint_bob = joint.low_link("bob"), connect_bob = connect.low_link("bob"),
                        connect_arm = connect.low_link("arm");
    float apart = 0.0F, gap = 0.0F;
    for (int step = 0; step < 500; ++step) {
        joint.step();
        connect.step();
        apart = std::max(apart, (point_of(connect, connect_bob, hang) - point_of(joint, joint_bob, hang)).norm());
        gap = std::max(gap, (point_of(connect, connect_bob, Eigen::Vector3f::Zero()) - point_of(connect, connect_arm, elbow)).norm());
    }
    fmt::print("connect of unequal masses: {:.5f} m from the ball joint's path, gap {:.5f} m\n", apart, gap);
    EXPECT_LT(apart, 5e-3F);
    EXPECT_LT(gap, 1e-3F);
}

struct FourBarRun {
    float gap = 0.0F;
    /// Largest change of the energy, as a share of the potential energy the
    /// linkage gives up from its start to its lowest pose.
    double drift = 0.0;
};

// The crank-rocker four-bar of `HeldFourBar`, its loop closed by a connect,
// released at rest with the crank upright so that gravity runs it through
// its range, without damping for 10 s.
FourBarRun run_four_bar(float dt, const std::string& solref) {
    const HeldFourBar linkage;
    const Eigen::Vector3f a = linkage.a.cast<float>(), b = linkage.b.cast<float>(), c = linkage.c.cast<float>(),
                          d = linkage.d.cast<float>();
    auto w = simulate(fmt::format(R"(<mujoco><option timestep="{}"/><worldbody>
      <body name="crank" pos="{}"><joint axis="0 1 0"/>{}
        <body name="coupler" pos="{}"><joint axis="0 1 0"/>{}</body></body>
      <body name="rocker" pos="{}"><joint axis="0 1 0"/>{}</body></worldbody>
      <equality><connect body1="coupler" body2="rocker" anchor="{}" solref="{}"/></equality></mujoco>)",
                                  dt, text(a), ball_geom(b - a, 0.3), text(b - a), ball_geom(c - b, 0.8), text(d),
                                  ball_geom(c - d, 0.5), text(c - b), solref));
    const std::uint64_t coupler = w.low_link("coupler"), rocker = w.low_link("rocker");
    const std::vector<Ball> balls{{w.low_link("crank"), b - a, 0.3}, {coupler, c - b, 0.8}, {rocker, c - d, 0.5}};
    const auto potential = [&] {
        double sum = 0.0;
        for (const Ball& ball : balls) sum += ball.mass * 9.81 * point_of(w, ball.link, ball.local).z();
        return sum;
    };
    w.forward();
    const double start = energy(w, balls), high = potential();
    double low = high, drift = 0.0;
    FourBarRun out;
    for (int step = 0; step < static_cast<int>(std::lround(10.0F / dt)); ++step) {
        w.step();
        out.gap = std::max(out.gap, (point_of(w, coupler, c - b) - point_of(w, rocker, c - d)).norm());
        drift = std::max(drift, std::abs(energy(w, balls) - start));
        low = std::min(low, potential());
    }
    out.drift = drift / (high - low);
    fmt::print("four-bar, dt {} solref {}: loop gap {:.5f} m, energy drift {:.4f}\n", dt, solref, out.gap, out.drift);
    return out;
}

/// The same linkage integrated offline over 10 s, its loop held exactly,
/// by semi-implicit Euler at `dt` or by Runge–Kutta: its largest energy
/// change as a share of the potential energy given up, as in `FourBarRun`.
double held_four_bar_drift(double dt, bool runge_kutta) {
    const HeldFourBar linkage;
    Eigen::Vector3d q = Eigen::Vector3d::Zero(), u = Eigen::Vector3d::Zero();
    const double start = linkage.energy(q, u), high = linkage.potential(q);
    double low = high, drift = 0.0;
    for (int step = 0; step < static_cast<int>(std::lround(10.0 / dt)); ++step) {
        if (runge_kutta) {
            runge_kutta_step([&](const Eigen::Vector3d& p, const Eigen::Vector3d& v) { return linkage.acceleration(p, v); }, dt, q, u);
        } else {
            linkage.semi_implicit_euler_step(dt, q, u);
        }
        drift = std::max(drift, std::abs(linkage.energy(q, u) - start));
        low = std::min(low, linkage.potential(q));
    }
    fmt::print("four-bar offline, {} at dt {}: energy drift {:.4f}\n", runge_kutta ? "Runge-Kutta" : "semi-implicit Euler", dt,
               drift / (high - low));
    return drift / (high - low);
}

// The loop stays closed at the default stiffness. The energy drifts by the
// step's semi-implicit Euler, first order in the step: the linkage's own
// equations keep it (Runge–Kutta, within 0.1 %), and the same scheme taken
// offline in double precision with the loop held exactly drifts as much as
// rows of time constant 2 ms do here. The default soft rows sag as the
// linkage's load changes and their damping takes a share of their own,
// under a tenth of the energy given up.
TEST(EqualityHolds, AFourBarClosedByAConnectKeepsItsLoopAndItsEnergy) {
    EXPECT_LT(run_four_bar(0.001F, "0.02 1").gap, 6e-4F);
    EXPECT_LT(held_four_bar_drift(0.002, true), 1e-3);
    for (const double dt : {0.002, 0.001}) {
        const double scheme = held_four_bar_drift(dt, false);
        EXPECT_NEAR(run_four_bar(static_cast<float>(dt), "0.002 1").drift, scheme, 0.05 * scheme) << dt;
    }
    const FourBarRun coarse = run_four_bar(0.0005F, "0.002 1"), fine = run_four_bar(0.00025F, "0.002 1");
    EXPECT_LT(fine.gap, 5e-5F);
    EXPECT_LT(fine.drift, 0.6 * coarse.drift);
    EXPECT_LT(fine.drift, 0.06);
    EXPECT_LT(run_four_bar(0.00025F, "0.02 1").drift - fine.drift, 0.08);
}

// Two hinges of unequal inertia, the second geared to turn twice as far as
// the first, the first driven by a motor: q2 = 2·q1 holds while they turn.
TEST(EqualityHolds, AGearCouplingKeepsTheRatioWhileDriven) {
    auto w = simulate(R"(<mujoco><option timestep="0.002" gravity="0 0 0"/><worldbody>
      <body pos="0.4 -0.3 0.8"><joint name="j1" axis="0 0 1"/>
        <geom type="sphere" size="0.02" pos="0.1 0 0" mass="0.4" contype="0" conaffinity="0"/></body>
      <body pos="0.9 0.2 0.8"><joint name="j2" axis="0 0 1"/>
        <geom type="sphere" size="0.02" pos="0 0.15 0" mass="1.1" contype="0" conaffinity="0"/></body>
      </worldbody><equality><joint joint1="j2" joint2="j1" polycoef="0 2"/></equality>
      <actuator><motor joint="j1"/></actuator></mujoco>)");
    double worst = 0.0;
    for (int step = 1; step <= 2000; ++step) {
        set_ctrls(w, {0.05F * static_cast<float>(std::sin(2.0 * std::numbers::pi * 0.002 * step))});
        w.step();
        worst = std::max(worst, std::abs(double(w.dofs().pos[1]) - 2.0 * w.dofs().pos[0]));
    }
    fmt::print("gear: worst {:.6f} rad, q1 {:.3f}\n", worst, w.dofs().pos[0]);
    EXPECT_LT(worst, 1e-3);
}

}  // namespace
