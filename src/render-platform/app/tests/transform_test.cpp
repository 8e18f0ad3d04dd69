/*
 * Tests how transforms and visibility travel from parents to children. Local values are set on
 * entities, App::update() runs the propagation, and the tests then read GlobalTransform and
 * InheritedVisibility. These derived components are stale between an edit and the next update, so
 * each check follows an update. Fixed matrices cover the basic cases, and a randomized test
 * compares the change-driven result with a recomputation from the root. The last test covers
 * RenderLayers on its own.
 */
#include <render_platform/app/app.hpp>
#include <render_platform/app/render_layers.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/app/visibility.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace render_platform::app {
namespace {

using Affine = GlobalTransform::Affine;

// Takes the matrix row by row: the first three numbers of each row are the linear part, the fourth
// is the translation. The list must hold 12 numbers, because the iterator is advanced without a
// check against the end.
Affine affine(std::initializer_list<float> rows) {
    Affine out;
    auto it = rows.begin();
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) out(r, c) = *it++;
    }
    return out;
}

void expect_near(const GlobalTransform& actual, const Affine& expected) {
    // isApprox() is relative to the size of the matrices and becomes too strict near zero, where
    // the absolute difference takes over. Both matrices are printed because a failure is reported
    // at this line and not at the caller's.
    EXPECT_TRUE(actual.affine().isApprox(expected, 1e-6f) || (actual.affine() - expected).norm() < 1e-6f)
        << "actual\n" << actual.affine() << "\nexpected\n" << expected;
}

// Converts degrees to radians. The axis must have unit length, or the quaternion would not be a
// pure rotation.
Eigen::Quaternionf about(const Eigen::Vector3f& axis, float degrees) {
    return Eigen::Quaternionf(Eigen::AngleAxisf(degrees * std::numbers::pi_v<float> / 180.0f, axis));
}

struct HierarchyApp {
    // The member app is declared further down but is constructed before this body runs, so plugins
    // can be added here.
    HierarchyApp() { app.add_plugins(TransformPlugin(), VisibilityPlugin()); }
    App app;
    World& world() { return app.world(); }
};

TEST(TransformPropagation, ThreeLevelsWithRotationAndNonUniformScaleMatchClosedForms) {
    HierarchyApp rig;
    World& world = rig.world();
    Transform root_local = Transform::from_xyz(1, 2, 3).with_rotation(about(Eigen::Vector3f::UnitZ(), 90)).with_scale({2, 1, 1});
    const Entity root = world.spawn(root_local);
    const Entity child = world.spawn(
        Transform::from_xyz(1, 0, 0).with_rotation(about(Eigen::Vector3f::UnitX(), 90)).with_scale({1, 3, 1}), Parent(root));
    const Entity grandchild = world.spawn(Transform::from_xyz(0, 1, 0).with_scale({1, 1, 2}), Parent(child));
    rig.app.update();

    // R_z(90) diag(2,1,1) | (1,2,3)
    expect_near(*world.get<GlobalTransform>(root), affine({0, -1, 0, 1, 2, 0, 0, 2, 0, 0, 1, 3}));
    // (R_z(90) diag(2,1,1)) (R_x(90) diag(1,3,1)), translation L0 (1,0,0) + (1,2,3)
    expect_near(*world.get<GlobalTransform>(child), affine({0, 0, 1, 1, 2, 0, 0, 4, 0, 3, 0, 3}));
    // The child's linear part maps (0, 1, 0) to (0, 0, 3), and adding its translation (1, 4, 3)
    // gives (1, 4, 6). The scale of 2 only doubles the third column.
    expect_near(*world.get<GlobalTransform>(grandchild), affine({0, 0, 2, 1, 2, 0, 0, 4, 0, 3, 0, 6}));
    EXPECT_TRUE(world.get<GlobalTransform>(grandchild)->transform_point({1, 1, 1}).isApprox(Eigen::Vector3f(3, 6, 9)));

    // Moving the root moves the subtree.
    world.get_mut<Transform>(root)->translation = Eigen::Vector3f(0, 0, 0);
    rig.app.update();
    // Only the root was edited, yet the grandchild two levels down loses exactly the root's old
    // translation: (1, 4, 6) becomes (0, 2, 3).
    expect_near(*world.get<GlobalTransform>(grandchild), affine({0, 0, 2, 0, 2, 0, 0, 2, 0, 3, 0, 3}));

    // Re-parented below the root: L0 diag(1,1,2) | L0 (0,1,0).
    world.set_parent(grandchild, root);
    rig.app.update();
    expect_near(*world.get<GlobalTransform>(grandchild), affine({0, -1, 0, -1, 2, 0, 0, 0, 0, 0, 2, 0}));

    // Without a parent the global transform is the local one.
    world.remove<Parent>(grandchild);
    rig.app.update();
    expect_near(*world.get<GlobalTransform>(grandchild), affine({1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 0}));
}

TEST(TransformPropagation, EntityOrphanedAfterPostUpdateIsRecomputedNextFrame) {
    HierarchyApp rig;
    World& world = rig.world();
    const Entity root = world.spawn(Transform::from_xyz(5, 0, 0), Visibility::Hidden);
    const Entity child = world.spawn(Transform::from_xyz(0, 1, 0), Visibility::Inherited, Parent(root));
    int frame = 0;
    rig.app.add_systems(Last{}, system("test::orphan", [&frame, child](Commands commands) {
                            // In frame 2 the parent is removed in Last, after that frame's
                            // propagation. The child's own Transform and Visibility stay
                            // untouched, so the next frame has to notice the removal itself.
                            if (++frame == 2) commands.entity(child).remove_parent();
                        }));
    rig.app.update();
    rig.app.update();
    EXPECT_FALSE(world.has<Parent>(child));
    // The child has no parent any more but still shows the answer inherited from the hidden root.
    EXPECT_FALSE(world.get<InheritedVisibility>(child)->visible);
    rig.app.update();
    // The translation is now the local (0, 1, 0), without the root's 5 in x.
    expect_near(*world.get<GlobalTransform>(child), affine({1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 1, 0}));
    EXPECT_TRUE(world.get<InheritedVisibility>(child)->visible);
}

/// The global transform computed from the root down, every time.
GlobalTransform brute_force(World& world, Entity entity) {
    const GlobalTransform local = GlobalTransform::from(*world.get<Transform>(entity));
    const Parent* parent = world.get<Parent>(entity);
    if (parent == nullptr) return local;
    // Reads only Transform and Parent, never a stored GlobalTransform, so a stale result cannot
    // slip into the expected value. The recursion ends because the hierarchy has no loops, and
    // every ancestor must have a Transform.
    return brute_force(world, parent->get()).mul_transform(*world.get<Transform>(entity));
}

TEST(TransformPropagation, ChangeDrivenResultsEqualAFullRecomputationOverRandomEdits) {
    int mismatches = 0;
    // Each seed builds its own generator, app and entities, so one seed can be rerun alone.
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
        std::uniform_int_distribution<int> action(0, 9);
        const auto random_transform = [&] {
            // The fixed z of 1 keeps the axis from being zero before it is normalized, and the
            // scale factors stay between 0.6 and 1.4, so no transform collapses.
            return Transform::from_xyz(coordinate(random), coordinate(random), coordinate(random))
                .with_rotation(about(Eigen::Vector3f(coordinate(random), coordinate(random), 1).normalized(), 40 * coordinate(random)))
                .with_scale({1 + 0.2f * coordinate(random), 1, 1 - 0.2f * coordinate(random)});
        };
        HierarchyApp rig;
        World& world = rig.world();
        std::vector<Entity> entities;
        for (int i = 0; i < 30; ++i) {
            const Entity e = world.spawn(random_transform());
            // About 7 in 10 entities get a parent. It is picked among the earlier ones, as e is
            // not in the list yet, so no loop can arise here. The first entity is skipped because
            // the list is empty and the modulo would divide by zero.
            if (i > 0 && action(random) < 7) world.set_parent(e, entities[random() % entities.size()]);
            entities.push_back(e);
        }
        for (int frame = 0; frame < 15; ++frame) {
            // Four edits go in before one update, so they can hit the same entity or an ancestor
            // and its descendant together. Of ten draws, six replace the transform, two change the
            // parent and two remove it, even where there is none.
            for (int edit = 0; edit < 4; ++edit) {
                const Entity e = entities[random() % entities.size()];
                const int what = action(random);
                if (what < 6) {
                    *world.get_mut<Transform>(e) = random_transform();
                } else if (what < 8) {
                    const Entity parent = entities[random() % entities.size()];
                    try {
                        // The random parent can be e itself or one of its descendants. A refusal
                        // is a normal outcome here, and the edit is then simply dropped.
                        world.set_parent(e, parent);
                    } catch (const HierarchyError&) {
                    }
                } else {
                    world.remove<Parent>(e);
                }
            }
            rig.app.update();
            for (const Entity e : entities) {
                // The comparison is exact, without a tolerance, so propagation has to multiply in
                // the same order as brute_force(), from the root down. Another order could differ
                // in the last bits.
                if (!(*world.get<GlobalTransform>(e) == brute_force(world, e))) ++mismatches;
            }
        }
    }
    // Mismatches are counted so that a broken propagation gives one failure and not up to 20 * 15
    // * 30 = 9000.
    EXPECT_EQ(mismatches, 0);
}

TEST(GlobalTransform, SplitsIntoScaleRotationAndTranslation) {
    const Transform original =
        Transform::from_xyz(4, -1, 2).with_rotation(about(Eigen::Vector3f(1, 2, 3).normalized(), 33)).with_scale({0.5f, 2, 3});
    const Transform split = GlobalTransform::from(original).compute_transform();
    EXPECT_TRUE(split.translation.isApprox(original.translation, 1e-6f));
    EXPECT_TRUE(split.scale.isApprox(original.scale, 1e-5f));
    // A quaternion and its negative describe the same rotation, so the sign of the dot product is
    // ignored.
    EXPECT_NEAR(std::abs(split.rotation.dot(original.rotation)), 1.0f, 1e-6f);

    const Transform mirrored = Transform::from_scale({-2, 1, 1});
    const Transform mirrored_split = GlobalTransform::from(mirrored).compute_transform();
    // A mirrored matrix can be split in more than one way, so the parts are put together again and
    // compared as a whole. A rotation cannot mirror, so the sign has to end up in the scale.
    EXPECT_TRUE(GlobalTransform::from(mirrored_split).affine().isApprox(GlobalTransform::from(mirrored).affine(), 1e-6f));
    EXPECT_LT(mirrored_split.scale.x(), 0.0f);
}

TEST(VisibilityPropagation, InheritanceTable) {
    struct Case {
        std::optional<Visibility> parent;  // none: no parent
        Visibility own;
        bool visible;
    };
    // Visible and Hidden decide for themselves; only Inherited looks at the parent and counts as
    // visible when there is none. Hence a Visible child shows under a Hidden parent.
    const Case cases[] = {
        {std::nullopt, Visibility::Inherited, true},    {std::nullopt, Visibility::Visible, true},
        {std::nullopt, Visibility::Hidden, false},      {Visibility::Visible, Visibility::Inherited, true},
        {Visibility::Hidden, Visibility::Inherited, false}, {Visibility::Hidden, Visibility::Visible, true},
        {Visibility::Visible, Visibility::Hidden, false},
    };
    for (const Case& c : cases) {
        HierarchyApp rig;
        World& world = rig.world();
        const Entity e = world.spawn(c.own);
        // The parent is spawned after its child, so the result must not depend on parents having
        // the lower index.
        if (c.parent) world.set_parent(e, world.spawn(*c.parent));
        rig.app.update();
        EXPECT_EQ(world.get<InheritedVisibility>(e)->visible, c.visible)
            << (c.parent ? static_cast<int>(*c.parent) : -1) << " " << static_cast<int>(c.own);
    }
}

TEST(VisibilityPropagation, HidingAnAncestorHidesTheInheritingSubtreeOnly) {
    HierarchyApp rig;
    World& world = rig.world();
    std::vector<Entity> changed;
    rig.app.add_systems(Last{}, system("test::changed", [&changed](Query<Entity, Changed<InheritedVisibility>> query) {
                            // The list holds the latest frame only. Without clearing it, the first
                            // frame, where every entity is new, would hide what the later ones
                            // changed.
                            changed.clear();
                            for (const Entity e : query) changed.push_back(e);
                        }));
    const Entity root = world.spawn(Visibility::Inherited);
    const Entity middle = world.spawn(Visibility::Inherited, Parent(root));
    const Entity leaf = world.spawn(Visibility::Inherited, Parent(middle));
    const Entity forced = world.spawn(Visibility::Visible, Parent(middle));
    rig.app.update();
    EXPECT_TRUE(world.get<InheritedVisibility>(leaf)->visible);
    *world.get_mut<Visibility>(root) = Visibility::Hidden;
    rig.app.update();
    EXPECT_FALSE(world.get<InheritedVisibility>(middle)->visible);
    EXPECT_FALSE(world.get<InheritedVisibility>(leaf)->visible);
    // An entity set to Visible ignores its hidden ancestors. Its answer stays the same, so it is
    // missing from the changed list although its parent's answer was rewritten.
    EXPECT_TRUE(world.get<InheritedVisibility>(forced)->visible);
    // Only changed answers are written.
    EXPECT_EQ(changed, (std::vector<Entity>{root, middle, leaf}));
    rig.app.update();
    // A frame without edits writes nothing, so systems that filter on Changed have no work.
    EXPECT_TRUE(changed.empty());
}

TEST(RenderLayers, GrowsPastOneWordAndDefaultsToLayerZero) {
    // The value is 24191, far beyond what a single machine word can hold as bits.
    const std::size_t far = 8 * 1023 + 7 + 16000;
    const RenderLayers layers = RenderLayers::layer(far).with(3);
    EXPECT_TRUE(layers.contains(far));
    EXPECT_TRUE(layers.contains(3));
    EXPECT_FALSE(layers.contains(far - 1));
    // The layers are listed in ascending order, although 3 was added last.
    EXPECT_EQ(layers.layers(), (std::vector<std::size_t>{3, far}));
    EXPECT_TRUE(layers.intersects(RenderLayers::layer(far)));
    // far + 64 has the same remainder modulo 64 as far, so a mix-up of two 64-bit words would show
    // as a false match.
    EXPECT_FALSE(layers.intersects(RenderLayers::layer(far + 64)));
    // The default set is layer 0. A set started with layer(far) does not include it, so naming a
    // layer replaces the default and does not add to it.
    EXPECT_FALSE(layers.without(3).intersects(RenderLayers()));
    // Removing the last layer has to equal none() even though the set had grown, so leftover
    // storage must not count in the comparison.
    EXPECT_EQ(layers.without(far).without(3), RenderLayers::none());
    // A null pointer stands for an entity without the component, which is then treated as being on
    // layer 0.
    EXPECT_EQ(layers_or_default(nullptr), RenderLayers::layer(0));
    EXPECT_TRUE(layers_or_default(nullptr).intersects(RenderLayers()));
}

}  // namespace
}  // namespace render_platform::app
