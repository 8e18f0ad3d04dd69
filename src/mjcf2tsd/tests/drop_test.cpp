#include "contact_support.hpp"
#include "support.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

using namespace mjcf2tsd::testing;

TEST(MjcfDrop, AFreeBoxComesToRestCarryingItsWeight) {
    const tsd::World world = compile(R"(<mujoco><option timestep="0.002"/><worldbody>
      <geom type="plane" size="0 0 1"/>
      <body pos="0 0 0.15"><freejoint/><geom type="box" size="0.1 0.05 0.1" density="500"/></body>
      </worldbody></mujoco>)");
    rararerud_hl::testing::CompiledWorld w = with_contacts(world);
    // Mass from density: 500 kg/m³ times the box's volume.
    const float mass = 500.0F * 0.2F * 0.1F * 0.2F;
    w.step(1500);
    EXPECT_NEAR(total_contact_force(w).z() / (mass * 9.81F), 1.0F, 0.005F);
    EXPECT_NEAR(w.dofs().pos.at(2), 0.1F, 0.005F);
}

/// A 0.2 kg ball of radius 0.05 dropped from 1 m onto a plane, the ball and
/// the plane both of `solref`, with one contact direction.
rararerud_hl::testing::CompiledWorld ball_drop(const char* solref) {
    return with_contacts(compile(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
      <geom type="plane" size="5 5 0.1" condim="1" solref="{0}"/>
      <body pos="0 0 1"><freejoint/><geom type="sphere" size="0.05" mass="0.2" condim="1" solref="{0}"/></body>
      </worldbody></mujoco>)",
                                             solref)));
}

/// The ball's fastest fall before it first touches and its deepest point then.
struct Impact {
    float speed = 0.0F;
    float depth = 0.0F;
    /// Its fastest rise once it has touched.
    float rebound = 0.0F;
};

Impact drop_ball(rararerud_hl::testing::CompiledWorld& w) {
    Impact out;
    bool touched = false;
    for (int step = 0; step < 600; ++step) {
        w.step();
        const float depth = 0.05F - w.dofs().pos.at(2), v = w.dofs().vel.at(2);
        if (depth > 0.0F) touched = true;
        if (!touched) out.speed = std::max(out.speed, -v);
        out.depth = std::max(out.depth, depth);
        if (touched) out.rebound = std::max(out.rebound, v);
    }
    return out;
}

// solref (−k, 0) is an undamped spring of k per unit of the contact's
// effective mass: the ball goes v/√k deep.
TEST(MjcfDrop, AnUndampedDropGoesAsDeepAsItsSolrefStiffnessGives) {
    auto w = ball_drop("-20000 0");
    const Impact impact = drop_ball(w);
    const float expected = impact.speed / std::sqrt(20000.0F);
    fmt::print("undamped drop: impact {:.4f} m/s, deepest {:.5f} m, v/sqrt(k) {:.5f} m\n", impact.speed, impact.depth,
               expected);
    EXPECT_NEAR(impact.depth / expected, 1.0F, 0.1F);
}

// solref (0.02, 0.3) is a spring-damper of damping ratio ζ = 0.3. A contact
// only pushes, so the ball leaves when the spring and the damper cancel,
// k·x + b·ẋ = 0, at ω_d·t = π − atan(2ζ√(1 − ζ²)/(1 − 2ζ²)), with
// e^(−ζ·ω·t)·|cos ω_d·t − ζ/√(1 − ζ²)·sin ω_d·t| of its impact speed (0.451;
// a damper that could pull would give back exp(−π·ζ/√(1 − ζ²)), 0.372).
TEST(MjcfDrop, ABallOfDampingRatio03LeavesTheGroundAsAPushingSpringDamperDoes) {
    auto w = ball_drop("0.02 0.3");
    const Impact impact = drop_ball(w);
    const double zeta = 0.3, root = std::sqrt(1.0 - zeta * zeta);
    const double turn = std::numbers::pi - std::atan(2.0 * zeta * root / (1.0 - 2.0 * zeta * zeta));
    const double expected = std::exp(-zeta * turn / root) * std::abs(std::cos(turn) - zeta / root * std::sin(turn));
    const double restitution = impact.rebound / impact.speed;
    fmt::print("damped drop: impact {:.4f} m/s, rebound {:.4f} m/s, restitution {:.4f} (closed form {:.4f})\n",
               impact.speed, impact.rebound, restitution, expected);
    EXPECT_NEAR(restitution, expected, 0.05);
}

/// The impedance of the default solimp (0.9, 0.95, 0.001, 0.5, 2) at depth x.
float default_impedance(float x) {
    const float r = std::min(x / 0.001F, 1.0F);
    const float y = r < 0.5F ? r * r / 0.5F : 1.0F - (1.0F - r) * (1.0F - r) / 0.5F;
    return 0.9F + 0.05F * y;
}

/// The depth at which `contacts` equal rows of the default solimp and a
/// spring of `k` per unit of effective mass carry a body's weight, the load
/// taken at its centre of mass: x = (1 − d)·g·dmax²/(n·k·d²), d the
/// impedance at x.
float resting_depth(float k, int contacts) {
    float x = 0.0F;
    for (int step = 0; step < 20; ++step) {
        const float d = default_impedance(x);
        x = (1.0F - d) * 9.81F * 0.95F * 0.95F / (float(contacts) * k * d * d);
    }
    return x;
}

struct Solref {
    const char* text;
    float k;
};

constexpr Solref kSolrefs[] = {{"0.02 1", 2500.0F}, {"-40000 -400", 40000.0F}};

// A 0.2 kg ball at rest on its one contact, straight below its centre, sinks
// as deep as its impedance gives: the contact's hold against the fixed world,
// whole here (the row is the row at the centre), is gone once the spring
// alone carries more than 0.9 of the weight. Fading only as the hold over
// the overlap squared, it sank 1.43 times as deep with the default solref
// and 1.30 times with the stiff one.
TEST(MjcfDrop, ARestingBallSinksAsDeepAsItsImpedanceGives) {
    for (const Solref& row : kSolrefs) {
        auto w = with_contacts(compile(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
          <geom type="plane" size="5 5 0.1" condim="1" solref="{0}"/>
          <body pos="0.3 -0.2 0.05"><freejoint/><geom type="sphere" size="0.05" mass="0.2" condim="1" solref="{0}"/></body>
          </worldbody></mujoco>)",
                                                   row.text)));
        w.step(1000);
        const float sunk = 0.05F - w.dofs().pos.at(2);
        const float expected = resting_depth(row.k, 1);
        fmt::print("resting ball, solref {}: {:.7f} m deep, impedance gives {:.7f} m\n", row.text, sunk, expected);
        EXPECT_NEAR(sunk / expected, 1.0F, 0.15F) << row.text;
    }
}

// A 1 kg box (0.2 × 0.2 × 0.1 m) resting on its four corners, without
// friction. In the MJCF definition each row's force mixes the load and the
// reference acceleration −k·d·x/dmax² in the impedance's proportion d, with
// the row's inverse mass taken at the centre of mass (1/m): each corner
// sinks to x = (1 − d)·g·dmax²/(4·k·d²). A soft contact with the fixed world
// holds its surfaces further in by the depth at which its spring carries
// 0.8 of the weight, times the share of its inverse mass at the centre (1/m)
// in its own at the corner (1/m + b²/Ixx + a²/Iyy), a length of the
// contact's own softness that fades once the corner is pressed beyond it:
// the box rests 13 % deeper than its spring with either solref. A fixed
// 0.3 mm hold sank it 1.5 and 8.7 times as deep as the impedance gives.
TEST(MjcfDrop, ARestingBoxSinksAsDeepAsItsImpedanceGives) {
    for (const Solref& row : kSolrefs) {
        auto w = with_contacts(compile(fmt::format(R"(<mujoco><option timestep="0.002"/><worldbody>
          <geom type="plane" size="5 5 0.1" condim="1" solref="{0}"/>
          <body pos="0.3 -0.2 0.05"><freejoint/><geom type="box" size="0.1 0.1 0.05" mass="1" condim="1" solref="{0}"/></body>
          </worldbody></mujoco>)",
                                                   row.text)));
        w.step(1000);
        const float sunk = 0.05F - w.dofs().pos.at(2);
        const float expected = resting_depth(row.k, 4);
        fmt::print("resting box, solref {}: {:.7f} m deep, impedance gives {:.7f} m\n", row.text, sunk, expected);
        EXPECT_NEAR(sunk / expected, 1.0F, 0.25F) << row.text;
    }
}

}  // namespace
