/*
 * Checks local and world transforms of prims and the splitting of a matrix into translation,
 * rotation and scale. Stage matrices act on row vectors, with the translation in the last row,
 * while the independent check works with column vectors and transposes at the end. Small
 * hand-worked cases fix the rules for op order, inversion, reset and errors, and random trees then
 * compare whole stacks of ops with Eigen's geometry types. The last tests look at the caches and
 * at very deep nesting.
 */
#include "test_support/usd/small_stack.hpp"
#include "memory_usd_stage.hpp"
#include "tarquen_usd_scene/error.hpp"
#include "tarquen_usd_scene/transform.hpp"

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <fmt/format.h>
#include <random>

namespace tarquen_usd_scene {
namespace {

using testing::usd_stage_of;
using usd_reader::Matrix4d;

// Only `UsdError` is turned into text; another exception escapes and fails the test. The fixed
// text for success lets a table or a single comparison cover both outcomes.
std::string error_of(const std::function<void()>& work) {
    try {
        work();
    } catch (const UsdError& e) {
        return e.what();
    }
    return "no error";
}

// The point is multiplied from the left as a row, with 1 as its fourth component so that the
// translation row takes effect.
Eigen::RowVector4d moved(const Matrix4d& m, double x, double y, double z) { return Eigen::RowVector4d(x, y, z, 1) * m; }

// The prim is named P because the expected error messages quote /P.
Matrix4d local_of(const std::string& body) {
    return usd_stage_of("def Xform \"P\" {\n" + body + "\n}\n").local_transform(PrimRef("/P"));
}

TEST(Transforms, LocalTransformEdgeCases) {
    // An authored op has no effect unless xformOpOrder lists it.
    EXPECT_TRUE(local_of("double3 xformOp:translate = (1, 2, 3)").isIdentity());
    const Matrix4d trs = local_of(R"(double3 xformOp:translate = (1, 2, 3)
        double xformOp:rotateZ = 90
        double3 xformOp:scale = (2, 2, 2)
        uniform token[] xformOpOrder = ["xformOp:translate", "xformOp:rotateZ", "xformOp:scale"])");
    // The last op in the list acts first: scaling takes (1, 0, 0) to (2, 0, 0), the quarter turn
    // about Z takes that to (0, 2, 0), and the translation gives (1, 4, 3).
    EXPECT_TRUE(moved(trs, 1, 0, 0).isApprox(Eigen::RowVector4d(1, 4, 3, 1), 1e-12));
    EXPECT_TRUE(local_of("double3 xformOp:translate = (1, 2, 3)\n uniform token[] xformOpOrder = "
                         "[\"xformOp:translate\", \"!invert!xformOp:translate\"]").isIdentity());
    const Matrix4d apart = local_of("double3 xformOp:translate = (1, 2, 3)\n double xformOp:rotateX = 30\n uniform token[] "
                                    "xformOpOrder = [\"xformOp:translate\", \"xformOp:rotateX\", \"!invert!xformOp:translate\"]");
    // The rotation stands between the op and its inverse, so the two must not cancel, as they do
    // when they are neighbours.
    EXPECT_FALSE(apart.isIdentity(1e-9));
    const Matrix4d half = local_of("double xformOp:scaleX = 2\n uniform token[] xformOpOrder = [\"!invert!xformOp:scaleX\"]");
    EXPECT_DOUBLE_EQ(half(0, 0), 0.5);
    // A listed op of a known kind with no attribute behind it is skipped. An unknown kind is an
    // error even then, as the shear case in the failure table shows.
    EXPECT_TRUE(local_of("uniform token[] xformOpOrder = [\"xformOp:translate\"]").isIdentity());
    // A quaternion of length 2 is used as authored: not a pure rotation.
    const Matrix4d orient = local_of("quatf xformOp:orient = (0, 2, 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:orient\"]");
    // With w = 0 and x = 2 the diagonal is 1, 1 - 2·4 = -7 and -7 again. A normalised quaternion
    // would give 1, -1, -1.
    EXPECT_EQ(Eigen::Vector3d(orient.diagonal().head<3>()), Eigen::Vector3d(1, -7, -7));
    const Matrix4d transform = local_of("matrix4d xformOp:transform = ((2,0,0,0),(0,2,0,0),(0,0,2,0),(1,2,3,1))\n"
                                        " uniform token[] xformOpOrder = [\"xformOp:transform\"]");
    // Doubling (1, 1, 1) and adding the last row (1, 2, 3) gives (3, 4, 5). Reading the matrix
    // with columns in place of rows would lose the translation.
    EXPECT_TRUE(moved(transform, 1, 1, 1).isApprox(Eigen::RowVector4d(3, 4, 5, 1)));
}

TEST(Transforms, OpFailures) {
    // The messages are compared in full, with op name, kind, prim and authored type. int3, float4
    // and uint are refused although their values would fit, so there is no silent conversion from
    // these types.
    const std::pair<std::string, std::string> cases[] = {
        {"double xformOp:scaleX = 0\n uniform token[] xformOpOrder = [\"!invert!xformOp:scaleX\"]",
         "xformOp `!invert!xformOp:scaleX` matrix is singular and cannot be inverted"},
        {"double xformOp:shear = 1\n uniform token[] xformOpOrder = [\"xformOp:shear\"]",
         "invalid xformOp `xformOp:shear` (kind `shear`) on `/P`: expected supported xform op kind, got unknown kind with authored type `double`"},
        {"uniform token[] xformOpOrder = [\"xformOp:shear\"]",
         "invalid xformOp `xformOp:shear` (kind `shear`) on `/P`: expected supported xform op kind, got unknown kind with no authored type"},
        {"int3 xformOp:translate = (1, 2, 3)\n uniform token[] xformOpOrder = [\"xformOp:translate\"]",
         "invalid xformOp `xformOp:translate` (kind `translate`) on `/P`: expected 3D numeric vector, got authored type `int3`"},
        {"float4 xformOp:orient = (1, 0, 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:orient\"]",
         "invalid xformOp `xformOp:orient` (kind `orient`) on `/P`: expected quaternion, got authored type `float4`"},
        {"uint xformOp:rotateX = 3\n uniform token[] xformOpOrder = [\"xformOp:rotateX\"]",
         "invalid xformOp `xformOp:rotateX` (kind `rotateX`) on `/P`: expected numeric scalar, got authored type `uint`"},
        {"double3 xformOp:translate.timeSamples = { 0: (1, 2, 3) }\n uniform token[] xformOpOrder = [\"xformOp:translate\"]",
         "time-sampled xformOp `xformOp:translate` on `/P` has no default value; time-sampled transforms are unsupported"},
    };
    for (const auto& [body, message] : cases) EXPECT_EQ(error_of([&] { local_of(body); }), message) << body;
}

TEST(Transforms, ResetXformStackIgnoresParentsAndEarlierOps) {
    const auto stage = usd_stage_of(R"(def Xform "A" {
    double3 xformOp:translate = (5, 0, 0)
    uniform token[] xformOpOrder = ["xformOp:translate"]
    def Xform "B" {
        double3 xformOp:translate = (1, 2, 3)
        double3 xformOp:scale = (2, 3, 4)
        uniform token[] xformOpOrder = ["xformOp:translate", "!resetXformStack!", "xformOp:scale"]
        def Xform "C" {
            double3 xformOp:translate = (0, 1, 0)
            uniform token[] xformOpOrder = ["xformOp:translate"]
        }
    }
})");
    const Matrix4d b = stage.local_transform(PrimRef("/A/B"));
    // The translation listed ahead of the reset is dropped, which leaves the scale (2, 3, 4)
    // alone.
    EXPECT_TRUE(b.isApprox(Eigen::Vector4d(2, 3, 4, 1).asDiagonal().toDenseMatrix()));
    EXPECT_EQ(stage.world_transform(PrimRef("/A/B")), b);
    // C's origin moves to (0, 1, 0) and B's scale makes that (0, 3, 0). Neither the 5 from A nor
    // B's own dropped translation appears, so the reset also holds for prims further down.
    EXPECT_TRUE(moved(stage.world_transform(PrimRef("/A/B/C")), 0, 0, 0).isApprox(Eigen::RowVector4d(0, 3, 0, 1)));
    EXPECT_TRUE(stage.world_transform(PrimRef("/")).isIdentity());
}

// Random op stacks, written as USDA and computed again with Eigen's own
// geometry types in the column-vector convention.
struct RandomOp {
    // The attribute's declaration as USDA text; the name below is what the prim's op order refers
    // to.
    std::string line;
    std::string name;
    Eigen::Matrix4d column;  // the op's matrix acting on column vectors
};

RandomOp random_op(std::mt19937& rng, int index) {
    // Scale factors stay between 0.5 and 2, so every generated op can be inverted and rounding
    // errors stay small enough for the tight tolerance.
    std::uniform_real_distribution<double> angle(-180, 180), offset(-2, 2), factor(0.5, 2);
    // The name is formatted twice. Index 3 first gives "xformOp:{}:o3", and the kind fills the
    // remaining braces later. The suffix keeps two ops of the same kind on one prim from sharing
    // an attribute.
    const std::string attribute = fmt::format("xformOp:{{}}:o{}", index);
    auto rad = [](double degrees) { return degrees * degrees_to_radians; };
    Eigen::Affine3d t = Eigen::Affine3d::Identity();
    RandomOp op;
    auto named = [&](std::string kind, std::string type, std::string value) {
        op.name = fmt::format(fmt::runtime(attribute), kind);
        op.line = fmt::format("{} {} = {}", type, op.name, value);
    };
    const int kind = std::uniform_int_distribution<int>(0, 18)(rng);
    // The numbers are drawn before the switch whatever the kind, so changing what one case uses
    // does not shift the values drawn here for the others.
    const double a = angle(rng), b = angle(rng), c = angle(rng);
    const double x = offset(rng), y = offset(rng), z = offset(rng);
    const double sx = factor(rng), sy = factor(rng), sz = factor(rng);
    const Eigen::Vector3d axes[3] = {Eigen::Vector3d::UnitX(), Eigen::Vector3d::UnitY(), Eigen::Vector3d::UnitZ()};
    const std::string letters[6] = {"XYZ", "XZY", "YXZ", "YZX", "ZXY", "ZYX"};
    switch (kind) {
    case 0: named("translate", "double3", fmt::format("({:.17g}, {:.17g}, {:.17g})", x, y, z)); t.translate(Eigen::Vector3d(x, y, z)); break;
    case 1: case 2: case 3:
        named(std::string("translate") + "XYZ"[kind - 1], "double", fmt::format("{:.17g}", x));
        t.translate(axes[kind - 1] * x);
        break;
    case 4: named("scale", "double3", fmt::format("({:.17g}, {:.17g}, {:.17g})", sx, sy, sz)); t.scale(Eigen::Vector3d(sx, sy, sz)); break;
    case 5: case 6: case 7: {
        named(std::string("scale") + "XYZ"[kind - 5], "double", fmt::format("{:.17g}", sx));
        Eigen::Vector3d s = Eigen::Vector3d::Ones();
        s[kind - 5] = sx;
        t.scale(s);
        break;
    }
    case 8: case 9: case 10:
        named(std::string("rotate") + "XYZ"[kind - 8], "double", fmt::format("{:.17g}", a));
        t.rotate(Eigen::AngleAxisd(rad(a), axes[kind - 8]));
        break;
    case 11: case 12: case 13: case 14: case 15: case 16: {
        const std::string& order = letters[kind - 11];
        named("rotate" + order, "double3", fmt::format("({:.17g}, {:.17g}, {:.17g})", a, b, c));
        const double angles[3] = {a, b, c};
        // The first letter acts on points first, so it is rightmost here.
        for (int i = 2; i >= 0; --i) t.rotate(Eigen::AngleAxisd(rad(angles[order[i] - 'X']), axes[order[i] - 'X']));
        break;
    }
    case 17: {
        const Eigen::Quaterniond q = Eigen::Quaterniond::UnitRandom();
        // The real part is written first, which is how USDA spells a quaternion.
        named("orient", "quatd", fmt::format("({:.17g}, {:.17g}, {:.17g}, {:.17g})", q.w(), q.x(), q.y(), q.z()));
        t.rotate(q);
        break;
    }
    default: {
        const Eigen::Quaterniond q = Eigen::Quaterniond::UnitRandom();
        t.translate(Eigen::Vector3d(x, y, z)).rotate(q).scale(Eigen::Vector3d(sx, sy, sz));
        // Built for column vectors as translation · rotation · scale, then transposed because the
        // authored matrix acts on row vectors. Writing it untransposed would put the translation
        // in the last column.
        const Eigen::Matrix4d row = t.matrix().transpose();
        std::string rows;
        for (int r = 0; r < 4; ++r)
            rows += fmt::format("{}({:.17g}, {:.17g}, {:.17g}, {:.17g})", r ? ", " : "", row(r, 0), row(r, 1), row(r, 2), row(r, 3));
        named("transform", "matrix4d", "(" + rows + ")");
        // The text rounds nothing: 17 digits give back the same doubles.
    }
    }
    op.column = t.matrix();
    return op;
}

TEST(Transforms, WorldTransformsOfRandomTreesMatchAnIndependentComputation) {
    double worst = 0;
    for (int seed = 0; seed < 200; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        constexpr int prim_count = 12;
        // A parent of -1 marks a root.
        std::vector<int> parent(prim_count, -1);
        std::vector<std::string> paths(prim_count), bodies(prim_count);
        std::vector<Eigen::Matrix4d> local(prim_count);
        std::vector<bool> reset(prim_count, false);
        for (int p = 0; p < prim_count; ++p) {
            // A parent is chosen only among earlier prims, so its path is already complete, cycles
            // cannot arise, and a higher index never belongs to an ancestor of a lower one.
            parent[p] = p == 0 ? -1 : std::uniform_int_distribution<int>(-1, p - 1)(rng);
            paths[p] = (parent[p] < 0 ? std::string() : paths[static_cast<std::size_t>(parent[p])]) + fmt::format("/P{}", p);
            const int op_count = std::uniform_int_distribution<int>(0, 5)(rng);
            std::vector<std::string> order;
            Eigen::Matrix4d m = Eigen::Matrix4d::Identity();
            for (int i = 0; i < op_count; ++i) {
                const RandomOp op = random_op(rng, i);
                bodies[p] += op.line + "\n";
                const int form = std::uniform_int_distribution<int>(0, 5)(rng);
                if (form == 0) {  // an inverted op
                    order.push_back("!invert!" + op.name);
                    m = m * op.column.inverse();
                } else if (form == 1) {  // an op with its inverse right after it cancels
                    order.push_back(op.name);
                    order.push_back("!invert!" + op.name);
                } else if (form == 2 && std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
                    order.push_back("!resetXformStack!");
                    order.push_back(op.name);
                    // Assigned and not multiplied: whatever the prim listed before the reset no
                    // longer counts.
                    m = op.column;
                    reset[p] = true;
                } else {
                    order.push_back(op.name);
                    m = m * op.column;
                }
            }
            // The last op acts first: the column product runs in list order.
            local[p] = m;
            // A prim without ops gets no order attribute at all, which covers the case of nothing
            // authored.
            if (!order.empty())
                bodies[p] += fmt::format("uniform token[] xformOpOrder = [\"{}\"]\n", fmt::join(order, "\", \""));
        }
        // Prims nest by path, so write each parent's text around its children.
        std::vector<std::vector<int>> children(prim_count);
        std::vector<int> roots;
        for (int p = 0; p < prim_count; ++p) (parent[p] < 0 ? roots : children[static_cast<std::size_t>(parent[p])]).push_back(p);
        std::string text;
        // An explicit stack in place of recursion. A prim is pushed once to be opened and again,
        // marked true, to be closed.
        std::vector<std::pair<int, bool>> pending;
        for (auto r = roots.rbegin(); r != roots.rend(); ++r) pending.push_back({*r, false});
        while (!pending.empty()) {
            const auto [p, close] = pending.back();
            pending.pop_back();
            if (close) {
                text += "}\n";
                continue;
            }
            text += fmt::format("def Xform \"P{}\" {{\n{}", p, bodies[static_cast<std::size_t>(p)]);
            // The closing entry goes below the children on the stack, so the brace is written
            // after all of them. Children are pushed in reverse so that they come off in index
            // order.
            pending.push_back({p, true});
            for (auto c = children[static_cast<std::size_t>(p)].rbegin(); c != children[static_cast<std::size_t>(p)].rend(); ++c)
                pending.push_back({*c, false});
        }
        const auto stage = usd_stage_of(text);
        // Counting down asks for a child before its ancestors, so a world transform often has to
        // be worked out through parents that have not been asked for yet.
        for (int p = prim_count - 1; p >= 0; --p) {
            Eigen::Matrix4d world = local[static_cast<std::size_t>(p)];
            // The climb ends at a root or at a prim that resets. The resetting prim's own matrix
            // is already included when the test stops the loop, and only its parents are left out.
            for (int a = p; !reset[static_cast<std::size_t>(a)] && parent[static_cast<std::size_t>(a)] >= 0;) {
                a = parent[static_cast<std::size_t>(a)];
                // For column vectors the parent's matrix goes on the left, since it acts after the
                // child's.
                world = local[static_cast<std::size_t>(a)] * world;
            }
            const Matrix4d expected = world.transpose();
            worst = std::max(worst, (stage.world_transform(PrimRef(paths[static_cast<std::size_t>(p)])) - expected).cwiseAbs().maxCoeff());
        }
    }
    EXPECT_LT(worst, 1e-12);
}

TEST(Transforms, DecompositionReconstructsAndRefusesShear) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> scale(0.2, 5), offset(-10, 10);
    double worst = 0;
    for (int i = 0; i < 500; ++i) {
        const Eigen::Quaterniond q = Eigen::Quaterniond::UnitRandom();
        // Odd rounds mirror the x axis, so half of the matrices have a negative determinant. No
        // scale comes closer to zero than 0.2, which keeps clear of the singular case.
        const Eigen::Vector3d s(i % 2 ? -scale(rng) : scale(rng), scale(rng), scale(rng));
        const Eigen::Vector3d t(offset(rng), offset(rng), offset(rng));
        Matrix4d m = Matrix4d::Identity();
        // In row form each row of this block is one axis of the rotation times its scale factor,
        // hence the scale on the left and the transposed rotation.
        m.block<3, 3>(0, 0) = s.asDiagonal() * q.toRotationMatrix().transpose();
        m.row(3).head<3>() = t.transpose();
        const auto d = UsdTransform{m}.decompose();
        // A quaternion and its negative describe the same rotation; the result is held to the one
        // whose real part is not negative.
        EXPECT_GE(d.rotation[0], 0.0);
        const Eigen::Quaterniond r(d.rotation[0], d.rotation[1], d.rotation[2], d.rotation[3]);
        Matrix4d rebuilt = Matrix4d::Identity();
        rebuilt.block<3, 3>(0, 0) = Eigen::Vector3d(d.scale[0], d.scale[1], d.scale[2]).asDiagonal() * r.toRotationMatrix().transpose();
        rebuilt.row(3).head<3>() << d.translation[0], d.translation[1], d.translation[2];
        // The rebuilt matrix is compared instead of the separate parts, because different signs of
        // scale and rotation can stand for the same matrix.
        worst = std::max(worst, (rebuilt - m).cwiseAbs().maxCoeff());
        Matrix4d sheared = m;
        // Adding a tenth of the first row to the second leaves the two no longer at right angles,
        // which no product of scale and rotation can express.
        sheared.row(1).head<3>() += 0.1 * m.row(0).head<3>();
        EXPECT_EQ(error_of([&] { UsdTransform{sheared}.decompose(); }), "cannot decompose sheared USD transform");
    }
    EXPECT_LT(worst, 1e-12);
}

TEST(Transforms, DecompositionEdgeCases) {
    Matrix4d mirror = Matrix4d::Identity();
    mirror(0, 0) = -1;
    const auto d = UsdTransform{mirror}.decompose();
    // A reflection is reported as a negative x scale. Here that leaves no rotation at all, so both
    // parts can be compared exactly.
    EXPECT_EQ(d.scale, (std::array<double, 3>{-1, 1, 1}));
    EXPECT_EQ(d.rotation, (std::array<double, 4>{1, 0, 0, 0}));

    Matrix4d almost = Matrix4d::Identity();
    // The last column must be (0, 0, 0, 1) up to a small tolerance: 1e-9 is refused here and 1e-11
    // is accepted below, so the limit lies between them.
    almost(0, 3) = 1e-9;
    EXPECT_EQ(error_of([&] { UsdTransform{almost}.decompose(); }), "cannot decompose non-affine USD transform");
    almost(0, 3) = 1e-11;
    EXPECT_EQ(error_of([&] { UsdTransform{almost}.decompose(); }), "no error");

    const Matrix4d half_turn = local_of("double xformOp:rotateZ = 180\n uniform token[] xformOpOrder = [\"xformOp:rotateZ\"]");
    const auto r = UsdTransform{half_turn}.decompose().rotation;
    // At a half turn the real part is close to zero and hardly decides the sign, so expecting z =
    // 1 also fixes which of the two equal quaternions is returned.
    EXPECT_NEAR(r[0], 0, 1e-12);
    EXPECT_NEAR(r[3], 1, 1e-12);

    Matrix4d flat = Matrix4d::Identity();
    // A zero scale flattens the z axis, so its direction cannot be recovered and the matrix is
    // refused.
    flat(2, 2) = 0;
    EXPECT_EQ(error_of([&] { UsdTransform{flat}.decompose(); }), "cannot decompose singular USD transform");
    Matrix4d infinite = Matrix4d::Identity();
    // Infinity sits in the translation, away from the scale and rotation block, so the finiteness
    // check has to cover the whole matrix.
    infinite(3, 0) = std::numeric_limits<double>::infinity();
    EXPECT_EQ(error_of([&] { UsdTransform{infinite}.decompose(); }), "cannot decompose non-finite USD transform");
}

TEST(Transforms, EachPrimIsComputedOnceThroughTheCaches) {
    // A tree of 300 prims: 30 chains of 10 under one root.
    std::string text = "def Xform \"R\" {\n";
    for (int c = 0; c < 30; ++c) {
        for (int d = 0; d < 9; ++d)
            text += fmt::format("def Xform \"C{}_{}\" {{\n double3 xformOp:translate = (1, {}, 0)\n uniform token[] "
                                "xformOpOrder = [\"xformOp:translate\"]\n",
                                c, d, c);
        text += std::string(9, '}') + "\n";
    }
    text += "}\n";
    const auto stage = usd_stage_of(text);
    // Nine nested prims in each of thirty chains plus the root make 271.
    ASSERT_EQ(stage.prims().size(), 1u + 30 * 9);
    // The deepest prim of one chain fills the caches for its whole chain.
    const auto& deepest = stage.prims()[9];
    // Nine translations of 1 along x add up to 9, and R adds nothing since it has no ops.
    EXPECT_EQ(stage.world_transform(deepest)(3, 0), 9.0);
    // The chain's nine prims and R make 10; a larger count would mean that prims outside the chain
    // had been computed as well.
    EXPECT_EQ(stage.local_transforms().size(), 10u);
    EXPECT_EQ(stage.world_transforms().size(), 10u);
    // Going backwards asks for descendants ahead of their ancestors, so most prims are already
    // cached when their turn comes. The sizes must still end at one entry per prim.
    for (auto prim = stage.prims().rbegin(); prim != stage.prims().rend(); ++prim) stage.world_transform(*prim);
    EXPECT_EQ(stage.local_transforms().size(), stage.prims().size());
    EXPECT_EQ(stage.world_transforms().size(), stage.prims().size());
}

TEST(Transforms, DeepChainWorldTransformWithoutRecursion) {
    // Path texts grow with depth, so the cache grows with its square; a small
    // stack is what makes this depth decisive.
    constexpr std::size_t depth = usd_reader::max_prim_nesting;
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "def Xform \"p\" {\n double3 xformOp:translate = (1, 0, 0)\n uniform token[] xformOpOrder = [\"xformOp:translate\"]\n";
    text += std::string(depth, '}');
    std::string deepest;
    for (std::size_t i = 0; i < depth; ++i) deepest += "/p";
    // Opening the stage, traversing it and computing the transform all happen on the small stack,
    // so one call frame per level in any of them would overflow it. The texts are built
    // beforehand.
    usd_fixtures::run_with_small_stack(
        [&] {
            const auto stage = usd_stage_of(text);
            EXPECT_EQ(stage.prims().size(), depth);
            EXPECT_DOUBLE_EQ(stage.world_transform(PrimRef(deepest))(3, 0), static_cast<double>(depth));
            // Cutting the last two characters removes one "/p" and so names the parent, which has
            // one translation fewer.
            EXPECT_DOUBLE_EQ(stage.world_transform(PrimRef(deepest.substr(0, deepest.size() - 2)))(3, 0),
                             static_cast<double>(depth - 1));
        },
        usd_fixtures::tiny_stack_bytes);
}

}  // namespace
}  // namespace tarquen_usd_scene
