// The three algorithms against an all-pairs reference over the world bounds
// the broad phase computed, on randomized scenes moving over many steps.

#include "fixture.hpp"

#include "test_support/world_scene.hpp"

#include "rararerud_broadphase/impls/compile.hpp"

#include "rararerud_broadphase/broad_phase/brute_force.hpp"
#include "rararerud_broadphase/broad_phase/grid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace bp_test;
using rararerud_broadphase::broad_phase::Aabb3;
using rararerud_broadphase::broad_phase::finite_box;
using rararerud_broadphase::broad_phase::InfiniteLocalBound;
using rararerud_broadphase::broad_phase::Pose;
using rc::utils::OrderedPair;
namespace filter = rararerud_broadphase::broad_phase::filter;
namespace model_ns = rararerud_broadphase::impls::model;

namespace scene = rararerud_hl::testing;
using scene::ShapeType;

// A world filled with random geometry, built by the constructor, turned into a model by `compile`
// and given new poses by `move`. All uniform draws share `rng`, so adding or removing a draw
// changes everything drawn after it.
struct RandomScene {
    std::mt19937 rng;
    scene::tsd::World world = scene::world_of({});
    // Edge of the region the bodies are scattered over. It grows with the cube root of the
    // collider count, which keeps the density the same: about 1.37 for 40 colliders and 5.04 for
    // 2000.
    float side;
    // One entry per mocap; `move` takes the number of mocaps from its length.
    std::vector<std::uint64_t> mocaps;
    // Running total that ends the body loop in the constructor. `random_collider` raises it
    // itself, while code that adds a plane has to do so by hand.
    std::uint64_t colliders = 0;

    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    bool chance(float p) { return uniform(0.0f, 1.0f) < p; }

    scene::tsd::multibody::geom::Geometry random_collider() {
        scene::tsd::multibody::geom::Geometry g;
        const float s = uniform(0.05f, 0.15f);
        // Both ends of the distribution are included, so the default case is the value 4.
        switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
            case 0: g = scene::geom(ShapeType::Sphere, {s, 0, 0}); break;
            case 1: g = scene::geom(ShapeType::Box, {s, 0.5f * s, 1.5f * s}); break;
            case 2: g = scene::geom(ShapeType::Capsule, {0.5f * s, s, 0}); break;
            case 3: g = scene::geom(ShapeType::Cylinder, {0.7f * s, s, 0}); break;
            default: g = scene::geom(ShapeType::Ellipsoid, {s, 0.6f * s, 0.8f * s}); break;
        }
        if (chance(0.1f)) {
            // Each mask gets one of the three lowest bits, drawn separately. The two may differ,
            // which gives the mask filter pairs to reject.
            g.collision_mask = {1u << std::uniform_int_distribution<int>(0, 2)(rng), 1u << std::uniform_int_distribution<int>(0, 2)(rng)};
        }
        g.margin = uniform(0.0f, 0.02f);
        // A small offset from the owning link, so that colliders of one body lie close together
        // and often overlap.
        g.position = Eigen::Vector3f(uniform(-0.1f, 0.1f), uniform(-0.1f, 0.1f), uniform(-0.1f, 0.1f));
        g.orientation = Eigen::Quaternionf::UnitRandom();
        ++colliders;
        return g;
    }

    /// A link of unit mass named `name` on a hinge.
    static scene::tsd::multibody::Link hinged(const std::string& name) {
        return scene::with_joint(scene::massive(scene::link(name), 1.0f, Eigen::Vector3f::Ones()), std::nullopt);
    }

    /// `ghost_share` of the bodies collide only with the floor: their
    /// colliders' masks (8, 0) meet no other body's, the floor's (1, 9) meets
    /// theirs.
    RandomScene(unsigned seed, std::uint64_t count, float ghost_share = 0.0f)
        : rng(seed), side(0.4f * std::cbrt(float(count))) {
        auto& geoms = world.hierarchy.geoms;
        for (int k = 0; k < 3; ++k) {
            auto g = random_collider();
            // World geometry has no body to carry it about, so the small offset is replaced by a
            // place anywhere in the region.
            g.position = Eigen::Vector3f(uniform(0, side), uniform(0, side), uniform(0, side));
            geoms.push_back(g);
        }
        auto floor = scene::geom(ShapeType::InfinitePlane, {0, 0, 0});
        floor.margin = 0.02f;
        // 9 is 8 | 1: bit 8 meets the ghosts and bit 1 the ordinary bodies. Without ghosts the
        // floor keeps its default masks.
        if (ghost_share > 0.0f) floor.collision_mask = {1, 9};
        geoms.push_back(floor);
        ++colliders;
        auto& bodies = world.hierarchy.bodies;
        for (int m = 0; m < 3; ++m) {
            mocaps.push_back(static_cast<std::uint64_t>(m));
            auto mocap = scene::link("mocap" + std::to_string(m));
            mocap.geoms = {random_collider(), random_collider()};
            bodies.push_back(scene::body(std::move(mocap), true));
        }
        std::uint64_t made = 0;
        // Ten colliders exist before this loop: three in the world, the floor and two on each of
        // three mocaps. The count is checked only between bodies, and one body adds at most seven
        // (three shapes, a plane and three on the chain), so the total can end up to six above
        // `count`.
        for (int body = 0; colliders < count; ++body) {
            const std::string name = "body" + std::to_string(body);
            auto link = scene::massive(scene::link(name), 1.0f, Eigen::Vector3f::Ones());
            if (chance(0.1f)) link.disable_self_collision = true;
            const int shapes = std::uniform_int_distribution<int>(1, 3)(rng);
            for (int p = 0; p < shapes; ++p) link.geoms.push_back(random_collider());
            // A plane on a moving body, so that planes are also tested with poses that change from
            // step to step.
            if (chance(0.02f)) {
                auto tilted = scene::geom(ShapeType::InfinitePlane, {0, 0, 0});
                tilted.margin = 0.01f;
                link.geoms.push_back(tilted);
                ++colliders;
            }
            // Some bodies carry a chain: hinge, then a link of two hinges
            // (a virtual link and the hand).
            if (chance(0.15f)) {
                auto arm = hinged(name + "_arm");
                arm.geoms.push_back(random_collider());
                auto hand = scene::with_joint(hinged(name + "_hand"), std::nullopt);
                hand.geoms = {random_collider(), random_collider()};
                arm.children.push_back(std::move(hand));
                link.children.push_back(std::move(arm));
                // Names the body and the hand, which are not direct neighbours in the chain: the
                // arm lies between them.
                if (chance(0.3f)) world.collision_ignores.link_pairs.push_back({name, name + "_hand"});
            }
            // Has to follow the chain, since `make_ghost` changes only the children already
            // attached, and precede the move of `link` below. With a share of zero the short
            // circuit draws nothing from `rng`.
            if (ghost_share > 0.0f && chance(ghost_share)) make_ghost(link);
            bodies.push_back(scene::free_body(std::move(link)));
            ++made;
        }
        // `body3` exists only once four bodies have been made.
        if (made > 3) world.collision_ignores.link_pairs.push_back({"body0", "body3"});
    }

    // Overwrites the masks of the whole subtree, including random ones and those of a tilted
    // plane, so no collider of a ghost can meet another body.
    static void make_ghost(scene::tsd::multibody::Link& link) {
        for (auto& g : link.geoms) g.collision_mask = {8, 0};
        for (auto& child : link.children) make_ghost(child);
    }

    // The broad phase's builder must be registered, because the test reads the broad-phase
    // components from the compiled model.
    rc::model::Model compile() const {
        rararerud_hl::tsd2model::PluginRegistry plugins;
        plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
        return scene::compile_world(world, std::move(plugins));
    }

    // Writes new joint positions and mocap poses straight into the world, with no continuity from
    // one step to the next. Cached bounds and acceleration data therefore face large jumps.
    void move(World& world) {
        const auto& scene = world.model.components().get<rc::model::scene::LowPhyScene>();
        std::vector<float>& pos = world.dof_pos();
        for (const auto& joint : scene.joints.joints) {
            float* q = pos.data() + joint.dof_pos_index;
            if (joint.kind == rc::model::joint::kTranslation) {
                for (int k = 0; k < 3; ++k) q[k] = uniform(0.0f, side);
            } else if (joint.kind == rc::model::joint::kBall) {
                const Eigen::Quaternionf r = Eigen::Quaternionf::UnitRandom();
                // The four position values of a ball joint are stored as x, y, z, w.
                q[0] = r.x(), q[1] = r.y(), q[2] = r.z(), q[3] = r.w();
            } else {
                // The remaining joint kinds are given a single coordinate.
                q[0] = uniform(-3.0f, 3.0f);
            }
        }
        auto& transforms = world.transforms();
        for (std::uint64_t m = 0; m < mocaps.size(); ++m) {
            // Mocap transforms follow those of the links, so mocap m is found at the link count
            // plus m. Heights stay between 0 and 1, which keeps mocaps near the floor even in
            // large scenes.
            transforms[scene.links.size() + m] = PluckerTransform::from_pose(
                Eigen::Quaternionf::UnitRandom(), Eigen::Vector3f(uniform(0, side), uniform(0, side), uniform(0, 1)));
        }
    }
};

// Selects what `reference` expects. Bvh and Grid both start from overlapping boxes, and Bvh also
// leaves out pairs within one node. BruteForce expects each accepted pair with at least one finite
// box, whether or not the two touch.
enum class Rule { Bvh, Grid, BruteForce };

/// The pairs each algorithm must report, from the bounds the step computed.
/// Boxes pair when they overlap (BVH: not within one node); a box pairs with
/// a plane when it comes within the plane's margin; planes never pair.
std::vector<OrderedPair> reference(const World& world, Rule rule, const filter::FullPairFilter& accept) {
    const auto& model = world.model.components();
    const auto& scene = model.get<rc::model::scene::LowPhyScene>();
    const auto& broad = model.get<model_ns::BroadPhaseModel>();
    // Read from the state's copy, which is there only when the workspace report flag is set.
    const auto& bounds = world.state.components.get<rararerud_broadphase::impls::data::BroadPhaseWorkspace>()
                             .world_bounds.collider_world_aabbs;
    std::vector<OrderedPair> out;
    // The plane's normal is the third column of its rotation. With a margin of 0.02, a box whose
    // lowest point is 0.015 above the plane is a candidate, and one at 0.03 is not.
    const auto plane_reaches = [&](std::uint64_t p, const Aabb3& box) {
        const Pose& pose = std::get<Pose>(bounds[p]);
        const Eigen::Vector3f n = pose.rotation_matrix().col(2);
        const float margin = std::get<InfiniteLocalBound>(broad.collider_local_bounds[p]).margin;
        return rararerud_broadphase::broad_phase::height_above_plane(box, n, n.dot(pose.position)) <= margin;
    };
    for (std::uint64_t i = 0; i < bounds.size(); ++i) {
        for (std::uint64_t j = i + 1; j < bounds.size(); ++j) {
            const Aabb3* a = finite_box(bounds[i]);
            const Aabb3* b = finite_box(bounds[j]);
            // Two planes leave both pointers null and are never a candidate under any rule.
            bool candidate = a != nullptr || b != nullptr;
            if (rule != Rule::BruteForce) {
                if (a && b) {
                    candidate = rararerud_broadphase::broad_phase::overlaps(*a, *b);
                    if (rule == Rule::Bvh) {
                        candidate = candidate && rararerud_broadphase::interface::collider::owner_node(scene, i) !=
                                                     rararerud_broadphase::interface::collider::owner_node(scene, j);
                    }
                } else if (a) {
                    candidate = plane_reaches(j, *a);
                } else if (b) {
                    candidate = plane_reaches(i, *b);
                }
            }
            // The loops emit pairs with i < j in ascending order. The set operations and the
            // direct comparison with brute force depend on that order.
            if (candidate && accept.accept_pair(broad.collider_masks, i, j)) out.push_back({i, j});
        }
    }
    return out;
}

}  // namespace

namespace {

/// The grid may also report box pairs that share a cell without overlapping.
void expect_grid_extras_share_a_cell(const World& world, const std::vector<OrderedPair>& got,
                                     const std::vector<OrderedPair>& want) {
    // The cell ranges are computed with the grid of the latest step, so this check must run before
    // another algorithm steps the world.
    const auto& workspace = world.state.components.get<rararerud_broadphase::impls::data::BroadPhaseWorkspace>();
    const auto& grid = workspace.acceleration.grid;
    std::vector<OrderedPair> extra;
    // Needs both lists sorted: `got` comes from `sorted_pairs` and `want` is generated in order.
    std::set_difference(got.begin(), got.end(), want.begin(), want.end(), std::back_inserter(extra));
    for (const OrderedPair& p : extra) {
        const Aabb3* a = finite_box(workspace.world_bounds.collider_world_aabbs[p.first]);
        const Aabb3* b = finite_box(workspace.world_bounds.collider_world_aabbs[p.second]);
        // Only pairs of finite boxes may be extra; a surplus pair with a plane is an error.
        ASSERT_TRUE(a && b) << p.first << " " << p.second;
        const auto ra = grid.calc_cell_coords_bounds(*a);
        const auto rb = grid.calc_cell_coords_bounds(*b);
        // Two ranges meet when the larger start is not beyond the smaller end. Columns 2 to 4 and
        // 4 to 5 share column 4, as max(2, 4) = 4 and min(4, 5) = 4. Both axes have to meet for a
        // common cell.
        EXPECT_TRUE(std::max(ra.first_u, rb.first_u) <= std::min(ra.last_u, rb.last_u) &&
                    std::max(ra.first_v, rb.first_v) <= std::min(ra.last_v, rb.last_v))
            << p.first << " " << p.second;
    }
}

/// Steps `random` twelve times, moving it before each step, with each
/// algorithm, and checks each step's pairs against the reference.
void expect_agreement_while_moving(RandomScene& random) {
    rc::model::Model model = random.compile();
    auto& broad = broad_model(model);
    // Both reports are needed: `reference` and the cell check read the workspace from the state.
    broad.report_flags = {true, true};
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    // One filter serves the grid, brute force and the reference, whereas the BVH runs with the
    // filter it was compiled with. A difference between the two filters would therefore show up as
    // a BVH mismatch.
    const filter::FullPairFilter full{
        {filter::DisableSelfCollisionPairFilter{model_ns::build_collider_ignore_groups(scene, model.components().get<rararerud_hl::model::apparent::ApparentModel>())},
         filter::CollisionMaskPairFilter{}, filter::CollisionIgnorePairFilter{broad.collision_ignores}}};
    // Held by reference, because the loop below assigns through it to choose the algorithm for the
    // next step.
    auto& slot = model.components_mut().get_mut<model_ns::BroadPhaseAlgorithm>().algorithm;
    // A copy of the shared pointer keeps the compiled algorithm alive while the slot holds another
    // one.
    const auto bvh = slot;
    // The Bvh rule fits only this algorithm, so a different default has to stop the test here.
    ASSERT_EQ(bvh->name(), "Bvh");
    const std::vector<std::pair<Rule, std::shared_ptr<const rararerud_broadphase::broad_phase::ExecuteBroadPhase>>> algorithms = {
        {Rule::Bvh, bvh},
        {Rule::Grid, std::make_shared<rararerud_broadphase::broad_phase::GridBroadPhase<filter::FullPairFilter>>(full)},
        {Rule::BruteForce,
         std::make_shared<rararerud_broadphase::broad_phase::BruteForceBroadPhase<filter::FullPairFilter>>(full)}};

    World world(model);
    // Lives across all steps and algorithms, so the workspace is reused throughout. Data left over
    // from an earlier step or from another algorithm would surface as a wrong pair.
    rc::data::PipelineData scratch;
    std::uint64_t reported = 0;
    for (int step = 0; step < 12; ++step) {
        // One move serves all three algorithms, and the reference is recomputed after each from
        // the bounds that run produced.
        random.move(world);
        for (const auto& [rule, algorithm] : algorithms) {
            slot = algorithm;
            world.step(scratch);
            const std::vector<OrderedPair>& raw = scratch.entries.get<rararerud_broadphase::impls::data::BroadPhasePairs>().pairs;
            const std::vector<OrderedPair> want = reference(world, rule, full);
            if (rule == Rule::BruteForce) {
                // Compared unsorted, so brute force must also report its pairs in the reference's
                // order.
                EXPECT_EQ(raw, want) << "step " << step;  // index order
                continue;
            }
            const std::vector<OrderedPair> got = sorted_pairs(scratch);
            // Sorting has placed equal pairs next to each other, so one pass finds duplicates,
            // which `std::includes` below would not reject.
            ASSERT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a pair reported twice";
            if (rule == Rule::Bvh) {
                EXPECT_EQ(got, want) << "step " << step;
                reported += got.size();
            } else {
                // The grid must report at least the expected pairs; what it adds is checked
                // separately.
                EXPECT_TRUE(std::includes(got.begin(), got.end(), want.begin(), want.end())) << "step " << step;
                expect_grid_extras_share_a_cell(world, got, want);
            }
        }
    }
    // Guards against an empty success: if no step produced a pair, every comparison above could
    // hold without testing anything.
    EXPECT_GT(reported, 0u);
}

// The parameter serves as both the random seed and the approximate number of colliders.
class Agreement : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(Agreement, AlgorithmsMatchTheAllPairsReferenceWhileMoving) {
    RandomScene random(static_cast<unsigned>(GetParam()), GetParam());
    expect_agreement_while_moving(random);
}

// A body whose masks meet no sibling's is left out of its parent's candidate
// set before the grid; its floor pairs and its own chain's pairs remain.
TEST_P(Agreement, BodiesThatCollideOnlyWithTheFloorLoseNoPair) {
    // Each body becomes a ghost with probability one half, so ordinary bodies and ghosts are mixed
    // in the same scene.
    RandomScene random(static_cast<unsigned>(GetParam()), GetParam(), 0.5f);
    expect_agreement_while_moving(random);
}

// In the smallest scene the ten fixed colliders make up a quarter of the 40; in the largest nearly
// all belong to free bodies.
INSTANTIATE_TEST_SUITE_P(Scenes, Agreement, ::testing::Values(40, 300, 2000));

}  // namespace
