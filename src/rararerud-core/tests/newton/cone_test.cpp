/*
 * Checks the elliptic contact cone on small hand-made rows. A contact's residuals, weights and
 * friction coefficients go in, and a zone, a cost, forces and a 6 by 6 Hessian block come out. The
 * first tests compare these with closed-form values, central differences and the Coulomb cone. The
 * later ones follow the data on both sides of that step: how the inputs are gathered from
 * constraint rows or from a point on the search ray, and how the block is added to the dense
 * Hessian. Expected panics are compared by their exact text.
 */
#include "rararerud_core/solver/cone.hpp"

#include "test_support/panic.hpp"

#include <algebra_sparse/csr.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace sv = rararerud_core::solver;

namespace {

using Vec = std::vector<float>;
constexpr float kInf = std::numeric_limits<float>::infinity();

sv::ConePotential potential(const Vec& r, const Vec& D, const Vec& mu) { return sv::elliptic_cone_potential(r, D, mu); }

// The block is stored column by column with a stride of 6, whatever the number of rows in use. For
// a contact of three rows, entry (1, 2) is at 6 * 2 + 1 = 13, not at 3 * 2 + 1 = 7.
float h(const sv::ConePotential& p, std::size_t i, std::size_t j) { return p.hessian[6 * j + i]; }

}  // namespace

TEST(EllipticCone, ZonesAndCostsAtTheirBoundaries) {
    // D = 1 everywhere and mu = 1 make mc = 1, N = r0, T = |r_t|.
    struct Case {
        const char* name;
        Vec r, D, mu;
        sv::ConeZone zone;
        float cost;
    };
    // Small enough to count as no slip, yet not zero in float: t * t is a subnormal near 1e-40.
    // Added to 1 it rounds away, so the expected cost is exactly 0.5.
    const float t = 1e-20f;
    // Points on a boundary belong to the outer zones. With r = (5, 3, 4), N = 5 equals T = 5 and
    // the row is inactive; with r = (-1, 1), N + T = 0 and it is quadratic at cost 0.5 * (1 + 1) =
    // 1. Between them the cost is 0.5 Dm (N - mc T)^2, here 0.5 * 0.5 * (0 - 1)^2 = 0.25.
    const Case cases[] = {
        {"separating, no slip", {0.5f, 0.0f, 0.0f}, {1, 1, 1}, {1, 1}, sv::ConeZone::inactive, 0.0f},
        {"approaching, no slip", {-2.0f, 0.0f}, {3, 5}, {1}, sv::ConeZone::quadratic, 0.5f * 3 * 4},
        {"tangent norm 1e-20 is zero", {-1.0f, t}, {1, 1}, {1}, sv::ConeZone::quadratic, 0.5f * (1 + t * t)},
        {"on the cone N = mc T", {5.0f, 3.0f, 4.0f}, {1, 1, 1}, {1, 1}, sv::ConeZone::inactive, 0.0f},
        {"on the dual cone mc N + T = 0", {-1.0f, 1.0f}, {1, 1}, {1}, sv::ConeZone::quadratic, 1.0f},
        {"between the cones", {0.0f, 1.0f}, {1, 1}, {1}, sv::ConeZone::cone, 0.5f / 2.0f * 1.0f},
        {"zero friction is frictionless", {-1.0f, 3.0f, 4.0f}, {2, 1, 1}, {0, 7}, sv::ConeZone::quadratic, 1.0f},
        {"zero tangent weight is frictionless", {-1.0f, 3.0f}, {2, 0}, {1}, sv::ConeZone::quadratic, 1.0f},
        {"frictionless, separating", {1.0f, 3.0f}, {2, 1}, {0}, sv::ConeZone::inactive, 0.0f},
        {"frictionless, residual exactly 0", {0.0f, 3.0f}, {2, 1}, {0}, sv::ConeZone::quadratic, 0.0f},
        {"frictionless, zero weight", {-1.0f, 3.0f}, {0, 1}, {1}, sv::ConeZone::inactive, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const sv::ConePotential p = potential(c.r, c.D, c.mu);
        EXPECT_EQ(p.zone, c.zone);
        EXPECT_FLOAT_EQ(p.cost, c.cost);
        EXPECT_FLOAT_EQ(sv::elliptic_cone_cost(c.r, c.D, c.mu), c.cost);
        // The cost-only form: the same cost bits and zone, and outside the
        // cone zone the curvature each row gets from its flags alone.
        const sv::ConeCost z = sv::elliptic_cone_cost_and_zone(c.r, c.D, c.mu);
        // Comparing bits is stricter than comparing floats: it would tell -0 from +0, which ==
        // treats as equal.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(z.cost), std::bit_cast<std::uint32_t>(p.cost));
        EXPECT_EQ(z.zone, p.zone);
        // In the cone zone the rows are coupled, so the zone and flag alone do not give the
        // curvature.
        if (z.zone == sv::ConeZone::cone) continue;
        for (std::size_t k = 0; k < c.r.size(); ++k) {
            // The normal row is curved throughout the quadratic zone, the tangent rows only if
            // friction acts. D = (3, 5) without slip gives 3 and 5 on the diagonal, while D = (2,
            // 1, 1) with a first friction of 0 gives 2, 0 and 0.
            const bool curved = z.zone == sv::ConeZone::quadratic && (k == 0 || !z.normal_only);
            EXPECT_EQ(h(p, k, k), curved ? c.D[k] : 0.0f) << k;
        }
    }
}

TEST(EllipticCone, FrictionlessFallbackActsOnTheNormalRowOnly) {
    // A first friction coefficient of 0 turns friction off for the whole contact, so the 7 on the
    // second tangent has no effect. The normal force is -D r = -2 * -1 = 2.
    const sv::ConePotential p = potential({-1.0f, 3.0f, 4.0f}, {2, 1, 1}, {0, 7});
    EXPECT_EQ(p.force[0], 2.0f);
    EXPECT_EQ(p.force[1], 0.0f);
    EXPECT_EQ(p.force[2], 0.0f);
    EXPECT_EQ(h(p, 0, 0), 2.0f);
    EXPECT_EQ(h(p, 1, 1), 0.0f);
    // A residual of exactly 0 still counts as active. The force is then -2 * 0 = -0 and the
    // curvature stays at 2; a test for r < 0 would lose that curvature.
    const sv::ConePotential zero = potential({0.0f, 3.0f}, {2, 1}, {0});
    EXPECT_TRUE(std::signbit(zero.force[0]));  // -0 is not below 0
    EXPECT_EQ(h(zero, 0, 0), 2.0f);
}

TEST(EllipticCone, ForceIsMinusGradientAndHessianIsExact) {
    // Central differences of the cost and of the forces at random cone-zone points.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int cone_points = 0;
    for (int trial = 0; trial < 200; ++trial) {
        // Runs through contacts of 2 to 6 rows, that is one to five tangents.
        const std::size_t m = 2 + std::size_t(trial % 5);
        Vec r(m), D(m), mu(m - 1);
        for (float& x : r) x = u(rng);
        // Weights stay near 0.5 to 1.5 and frictions near 0.3 to 0.9, away from the zeros that
        // would switch to the frictionless fallback.
        for (float& x : D) x = 1.0f + 0.5f * u(rng);
        for (float& x : mu) x = 0.6f + 0.3f * u(rng);
        const sv::ConePotential p = potential(r, D, mu);
        if (p.zone != sv::ConeZone::cone) continue;
        ++cone_points;
        const double eps = 1e-3;
        for (std::size_t k = 0; k < m; ++k) {
            Vec plus = r, minus = r;
            // The step is rounded when added to a float, so the quotients below divide by the
            // distance really covered, plus[k] - minus[k], and not by 2 * eps.
            plus[k] += float(eps);
            minus[k] -= float(eps);
            const double dcost = (double(sv::elliptic_cone_cost(plus, D, mu)) - sv::elliptic_cone_cost(minus, D, mu)) /
                                 (double(plus[k]) - minus[k]);
            // The cost has no kink at a zone boundary, so this check holds even when one of the
            // two points falls into a neighbouring zone.
            EXPECT_NEAR(-p.force[k], dcost, 2e-3) << trial;
            const sv::ConePotential pp = potential(plus, D, mu), pm = potential(minus, D, mu);
            // The curvature does jump there. A force difference taken across two zones would mix
            // two Hessians, so both ends must lie in the cone zone.
            if (pp.zone != sv::ConeZone::cone || pm.zone != sv::ConeZone::cone) continue;
            for (std::size_t i = 0; i < m; ++i) {
                const double dforce = (double(pp.force[i]) - pm.force[i]) / (double(plus[k]) - minus[k]);
                EXPECT_NEAR(h(p, i, k), -dforce, 2e-2 * (1.0 + std::abs(dforce))) << trial << " " << i << " " << k;
                // Symmetry is required to the last bit, not within a tolerance.
                EXPECT_EQ(h(p, i, k), h(p, k, i));
            }
        }
        // Forces beyond the contact's own rows must read as zero.
        for (std::size_t k = m; k < 6; ++k) EXPECT_EQ(p.force[k], 0.0f);
    }
    // Points outside the cone zone are skipped above, so without this count the test could pass
    // having compared nothing.
    EXPECT_GT(cone_points, 20);
}

TEST(EllipticCone, ImpulseStaysInsideTheCone) {
    // Equal friction and tangent weights: the Coulomb cone |lambda_t| <= mu lambda_n.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    for (int trial = 0; trial < 500; ++trial) {
        const std::size_t m = 2 + std::size_t(trial % 5);
        // Friction runs from about 0.2 to 1.2 and both weights from 0.1 to 1.9, so the normal can
        // be much stiffer or much softer than the tangents.
        const float mu = 0.2f + 0.5f * (u(rng) + 1.0f);
        const float dn = 1.0f + 0.9f * u(rng), dt = 1.0f + 0.9f * u(rng);
        Vec r(m), D(m, dt), friction(m - 1, mu);
        D[0] = dn;
        for (float& x : r) x = u(rng);
        const sv::ConePotential p = potential(r, D, friction);
        float tangent = 0.0f;
        for (std::size_t k = 1; k < m; ++k) tangent += p.force[k] * p.force[k];
        EXPECT_GE(p.force[0], 0.0f);
        // The relative part of the margin covers rounding of large impulses; the absolute 1e-7
        // covers contacts whose normal impulse is near 0.
        EXPECT_LE(std::sqrt(tangent), mu * p.force[0] * (1.0f + 1e-5f) + 1e-7f) << trial;
        // In the cone zone the contact slides, so the impulse lies on the surface of the Coulomb
        // cone and the bound becomes an equality.
        if (p.zone == sv::ConeZone::cone) {
            EXPECT_NEAR(std::sqrt(tangent), mu * p.force[0], 1e-5f * (1.0f + p.force[0]));
        }
    }
}

TEST(EllipticCone, CurvatureJumpsAtTheBoundaryOfTheInactiveZone) {
    // N = mc T at r0 = 5: inactive. Just inside the cone zone cost and
    // impulses tend to 0, the curvature to Dm mc^2 = 0.5.
    const sv::ConePotential on = potential({5.0f, 3.0f, 4.0f}, {1, 1, 1}, {1, 1});
    EXPECT_EQ(on.zone, sv::ConeZone::inactive);
    EXPECT_EQ(h(on, 0, 0), 0.0f);
    // N - mc T is now -0.001, so the cost is about 0.5 * 0.5 * 1e-6 = 2.5e-7 and the normal
    // impulse about 0.5 * 0.001 = 5e-4. Both fit the margins below, while the curvature is already
    // at its full value.
    const sv::ConePotential in = potential({4.999f, 3.0f, 4.0f}, {1, 1, 1}, {1, 1});
    ASSERT_EQ(in.zone, sv::ConeZone::cone);
    EXPECT_NEAR(in.cost, 0.0f, 1e-6f);
    EXPECT_NEAR(in.force[0], 0.0f, 1e-3f);
    EXPECT_NEAR(h(in, 0, 0), 0.5f, 1e-6f);
}

TEST(EllipticCone, SixRowsAreAcceptedSevenAreNot) {
    const Vec r6{-1, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}, D6(6, 1.0f), mu5(5, 0.5f);
    const sv::ConePotential p = potential(r6, D6, mu5);
    EXPECT_EQ(p.zone, sv::ConeZone::cone);
    for (std::size_t i = 0; i < 6; ++i) {
        // In the cone zone the normal and the tangents are all coupled, so a zero here would mean
        // a row or column was left out.
        for (std::size_t j = 0; j < 6; ++j) EXPECT_NE(h(p, i, j), 0.0f) << i << j;
    }
    const Vec r7(7, -1.0f), D7(7, 1.0f), mu6(6, 0.5f);
    EXPECT_EQ(test_support::panic_message([&] { potential(r7, D7, mu6); }), "Matrix index out of bounds.");
    // One residual beside one friction coefficient is refused as well; the valid calls pass one
    // coefficient fewer than rows.
    EXPECT_EQ(test_support::panic_message([&] { potential({-1.0f}, {1.0f}, {0.5f}); }), "Matrix index out of bounds.");
}

TEST(EllipticCone, ContactInputsComeFromRowsAndFromTheRay) {
    // Three rows over 4 DOFs: a normal and two tangents.
    algebra_sparse::CsrMatrix j{{0, 2, 1, 3}, {0, 2, 3, 4}, {1.0f, 2.0f, -1.0f, 0.5f}, 4};
    const std::vector<sv::UnilateralRowKind> kinds{sv::UnilateralRowKind::normal(),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.3f),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.7f)};
    const Vec zeros(3, 0.0f);
    // Bias and weights are read from the model filled in below, so the zero lists here do not
    // enter the expected values.
    const sv::UnilateralConstraintsView rows{j.view(), kinds, zeros, zeros, zeros, zeros, zeros, zeros};
    sv::ConstraintModel model;
    model.unilateral_weights = {10.0f, 20.0f, 30.0f};
    model.unilateral_bias = {0.5f, 0.25f, -1.0f};
    const Vec v{1.0f, 2.0f, 3.0f, 4.0f};
    const std::vector<std::uint64_t> tangents{1, 2};
    sv::ContactInputs in;
    // The result is the number of rows filled, the normal included. The normal residual is J v +
    // bias = (1 * 1 + 2 * 3) + 0.5 = 7.5.
    ASSERT_EQ(sv::fill_contact_inputs(0, tangents, v, rows, model, in), 3u);
    EXPECT_EQ(in.r[0], 1.0f + 6.0f + 0.5f);
    EXPECT_EQ(in.r[1], -2.0f + 0.25f);
    EXPECT_EQ(in.r[2], 2.0f - 1.0f);
    EXPECT_EQ(in.D[2], 30.0f);
    EXPECT_EQ(in.mu[0], 0.3f);
    EXPECT_EQ(in.mu[1], 0.7f);

    sv::PrimalConstraintEvaluationPlan plan;
    plan.unilateral_residuals = {1.0f, 2.0f, 3.0f};
    plan.unilateral_step_rates = {-2.0f, 4.0f, 0.0f};
    sv::ContactRows contact{{1, 2}, 2};
    // On the ray each residual is its start plus the step length times its rate: 1 + 0.5 * -2 = 0,
    // 2 + 0.5 * 4 = 4 and 3 + 0 = 3. These replace the values of the earlier fill.
    ASSERT_EQ(sv::fill_contact_affine_inputs(0, contact, 2, kinds, 0.5f, model.unilateral_weights, plan, in), 3u);
    EXPECT_EQ(in.r[0], 0.0f);
    EXPECT_EQ(in.r[1], 4.0f);
    EXPECT_EQ(in.r[2], 3.0f);

    // In double the ray keeps what float rounds away: 1 + 2^-30.
    plan.unilateral_step_rates = {0x1p-29f, 4.0f, 0.0f};
    // The first residual is now 1 + 0.5 * 2^-29. A float near 1 has steps of 2^-23, so the same
    // call with float inputs gives exactly 1 again.
    sv::BasicContactInputs<double> wide;
    ASSERT_EQ(sv::fill_contact_affine_inputs(0, contact, 2, kinds, 0.5f, model.unilateral_weights, plan, wide), 3u);
    EXPECT_EQ(wide.r[0], 1.0 + 0x1p-30);
    EXPECT_EQ(wide.r[1], 4.0);
    // The coefficient is the float 0.7f widened, which differs from the double 0.7.
    EXPECT_EQ(wide.mu[1], 0.7f);
    ASSERT_EQ(sv::fill_contact_affine_inputs(0, contact, 2, kinds, 0.5f, model.unilateral_weights, plan, in), 3u);
    EXPECT_EQ(in.r[0], 1.0f);

    // Row 0 is a normal row and has no friction to read, so it cannot serve as a tangent.
    const std::vector<std::uint64_t> not_tangent{0};
    EXPECT_EQ(test_support::panic_message([&] { sv::fill_contact_inputs(1, not_tangent, v, rows, model, in); }),
              "contact tangent must carry friction metadata");
    // Row 1 repeated six times makes 1 + 6 = 7 rows; the limit counts the normal too.
    const std::vector<std::uint64_t> six(6, 1);
    EXPECT_EQ(test_support::panic_message([&] { sv::fill_contact_inputs(0, six, v, rows, model, in); }),
              "elliptic contact dimension 7 exceeds supported maximum 6");
}

TEST(EllipticCone, CostAlongTheRayChecksItsContactsLikeTheFloatCost) {
    // Contact 0 with a normal row among its tangents, then with six tangents.
    algebra_sparse::CsrMatrix j{{0, 1, 2}, {0, 1, 2, 3}, {1.0f, 1.0f, 1.0f}, 3};
    const std::vector<sv::UnilateralRowKind> kinds{sv::UnilateralRowKind::normal(),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.3f),
                                                   sv::UnilateralRowKind::normal()};
    const Vec zeros(3, 0.0f);
    const sv::UnilateralConstraintsView rows{j.view(), kinds, zeros, zeros, zeros, zeros, zeros, zeros};
    sv::ConstraintModel model;
    model.unilateral_weights = {10.0f, 20.0f, 30.0f};
    model.unilateral_bias = zeros;
    model.primary_rows = {0};
    model.contacts.assign(3, sv::ContactRows{});
    // Contacts are indexed by the row of their normal. Row 2 is itself a normal, so listing it as
    // a tangent must stop the evaluation.
    model.contacts[0] = {{1, 2}, 2};
    sv::PrimalConstraintEvaluationPlan plan;
    plan.resize(0, 3);
    EXPECT_EQ(test_support::panic_message([&] { sv::constraint_cost_on_ray(0.5f, rows, model, plan); }),
              "contact tangent must carry friction metadata");
    // Five rows are listed but the count says six, so the contact has to be refused on its count,
    // before a sixth row is read.
    model.contacts[0] = {{1, 1, 1, 1, 1}, 6};
    EXPECT_EQ(test_support::panic_message([&] { sv::constraint_cost_on_ray(0.5f, rows, model, plan); }),
              "elliptic contact dimension 7 exceeds supported maximum 6");
    // With a single valid tangent the same call goes through, which shows that the panics above
    // come from the contact and not from the rest of the setup.
    model.contacts[0] = {{1}, 1};
    EXPECT_EQ(test_support::panic_message([&] { sv::constraint_cost_on_ray(0.5f, rows, model, plan); }), "<no panic>");
}

TEST(EllipticCone, DenseBlockAssemblyAddsJtBJToTheLowerTriangle) {
    // Rows share DOF 2; DOFs appear unsorted across rows.
    algebra_sparse::CsrMatrix j{{2, 5, 0, 2, 1, 2, 4}, {0, 2, 4, 7}, {1.0f, -2.0f, 0.5f, 3.0f, -1.0f, 0.25f, 2.0f}, 6};
    const std::vector<sv::UnilateralRowKind> kinds{sv::UnilateralRowKind::normal(),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.5f),
                                                   sv::UnilateralRowKind::coulomb_tangent(0, 0.5f)};
    const Vec zeros(3, 0.0f);
    const sv::UnilateralConstraintsView rows{j.view(), kinds, zeros, zeros, zeros, zeros, zeros, zeros};
    const sv::ConePotential p = potential({0.1f, 0.8f, -0.3f}, {2, 1, 1}, {0.5f, 0.5f});
    ASSERT_EQ(p.zone, sv::ConeZone::cone);

    sv::ContactHessianScratch scratch;
    scratch.resize(6);
    Eigen::MatrixXf hessian = Eigen::MatrixXf::Zero(6, 6);
    // A value already in place shows that the block is added and not assigned. DOF 5 is in row 0
    // with -2 and DOF 0 in row 1 with 0.5, so this entry changes by -2 * 0.5 * B(0, 1).
    hessian(5, 0) = 7.0f;
    const std::vector<std::uint64_t> tangents{1, 2};
    sv::add_dense_contact_block_hessian(hessian, rows, 0, tangents, 2, p.hessian, scratch);

    const Eigen::MatrixXf jc = j.view().to_dense();
    Eigen::MatrixXf b(3, 3);
    for (int c = 0; c < 3; ++c) {
        // Copies the used 3 by 3 corner out of the block with stride 6, so that the reference
        // product can use plain matrices.
        for (int r = 0; r < 3; ++r) b(r, c) = h(p, std::size_t(r), std::size_t(c));
    }
    Eigen::MatrixXf expected = jc.transpose() * b * jc;
    expected(5, 0) += 7.0f;
    for (int c = 0; c < 6; ++c) {
        for (int r = 0; r < 6; ++r) {
            if (r >= c) {
                EXPECT_NEAR(hessian(r, c), expected(r, c), 1e-4f * (1.0f + std::abs(expected(r, c)))) << r << c;
            } else {
                // Callers may rely on the lower triangle only; the upper one must stay untouched.
                EXPECT_EQ(hessian(r, c), 0.0f) << "upper triangle " << r << c;
            }
        }
    }
    // The DOFs used by the three rows, sorted and without repeats: DOF 2 is in all three but
    // listed once, and DOF 3 is in none.
    EXPECT_EQ(scratch.contact_dofs, (std::vector<std::size_t>{0, 1, 2, 4, 5}));
    // The marks must be cleared on return, or the next contact would take these DOFs as already
    // collected.
    for (bool mark : scratch.dof_marks) EXPECT_FALSE(mark);
}
