#pragma once

// Small contact scenes: free bodies (a virtual translation link and a ball
// link) with colliders, a ground plane or height field on the world link,
// stepped through the full step graph with contacts.

#include "test_support/low_scene.hpp"
#include "test_support/world_scene.hpp"

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/compile.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"
#include "rararerud_collision/low/report.hpp"

#include "rararerud_broadphase/impls/builder.hpp"
#include "rararerud_broadphase/impls/compile.hpp"
#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/model/asset/convex.hpp"
#include "rararerud_core/model/hfield.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/sim/build_model.hpp"
#include "rararerud_core/sim/world.hpp"
#include "vorrik_utils/asset.hpp"
#include "vorrik_utils/mem/object.hpp"

#include <Eigen/Geometry>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

namespace contact_test {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
using rc::algorithm::impulse_method::SolverBackend;
using rc::model::collider::Collider;
using rc::model::collider::ColliderParent;
using rc::model::collider::PhysMaterial;
using rc::model::collider::Shape;
using tarquen_scene_descriptor::force::ConstraintForceModel;

inline Shape sphere(float r) { return {Shape::Sphere{r}}; }
inline Shape cuboid(float x, float y, float z) { return {Shape::Cuboid{Eigen::Vector3f(x, y, z)}}; }
inline Shape capsule(float half_height, float r) { return {Shape::Capsule{half_height, r}}; }
inline Shape plane() { return {Shape::InfinitePlane{}}; }

/// A stiff, well damped contact force spring (2·10⁵ N/m), with friction
/// coefficients (sliding, torsional, rolling).
inline PhysMaterial contact_material(float mu, std::uint8_t condim = 3, float torsional = 0.0f, float rolling = 0.0f) {
    PhysMaterial m;
    m.contact_model = ConstraintForceModel{ConstraintForceModel::ForceSpring{{2e5f, 5000.0f}}};
    m.force_mix = 1.0f;
    m.friction = {mu, torsional, rolling};
    m.condim = condim;
    return m;
}

/// Solid box inertia about its centre.
inline tarquen_math::spatial::spatial_inertia::RigidBodyInertia box_inertia(float m, const Eigen::Vector3f& half) {
    const Eigen::Vector3f s = 4.0f * half.cwiseProduct(half);
    const Eigen::Vector3f moments = m / 12.0f * Eigen::Vector3f(s.y() + s.z(), s.x() + s.z(), s.x() + s.y());
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(moments.asDiagonal().toDenseMatrix()), m,
            Eigen::Vector3f::Zero()};
}

inline tarquen_math::spatial::spatial_inertia::RigidBodyInertia sphere_inertia(float m, float r) {
    const float i = 0.4f * m * r * r;
    return {tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(i * Eigen::Matrix3f::Identity()), m,
            Eigen::Vector3f::Zero()};
}

struct Solver {
    std::uint8_t type;
    SolverBackend backend;
    std::string name;

    friend void PrintTo(const Solver& s, std::ostream* os) { *os << s.name; }
};

/// PGS and Newton on both matrix back ends.
inline std::vector<Solver> all_solvers() {
    return {{0, SolverBackend::Dense, "pgs_dense"},
            {0, SolverBackend::Sparse, "pgs_sparse"},
            {3, SolverBackend::Dense, "newton_dense"},
            {3, SolverBackend::Sparse, "newton_sparse"}};
}

inline constexpr float kMargin = 0.002f;

namespace scene = rararerud_hl::testing;
using scene::CompiledWorld;
using scene::ShapeType;

/// The compiler's plug-ins for the broad phase and the contact model.
inline rararerud_hl::tsd2model::PluginRegistry contact_plugins() {
    rararerud_hl::tsd2model::PluginRegistry plugins;
    plugins.add(rararerud_broadphase::impls::builder::BroadphaseModelBuilder{});
    plugins.add(rcol::builder::ContactModelBuilder{});
    return plugins;
}

/// `g` of material `m`, held within `kMargin`.
inline scene::tsd::multibody::geom::Geometry with_material(scene::tsd::multibody::geom::Geometry g, const PhysMaterial& m) {
    g.physics_material.contact_model = m.contact_model;
    g.physics_material.force_mix = m.force_mix;
    g.physics_material.friction = m.friction;
    g.physics_material.condim = m.condim;
    g.margin = kMargin;
    return g;
}

/// `g` with the material of `contact_material`, held within `kMargin`.
inline scene::tsd::multibody::geom::Geometry with_contact(scene::tsd::multibody::geom::Geometry g, float mu,
                                                          std::uint8_t condim = 3, float torsional = 0.0f,
                                                          float rolling = 0.0f) {
    return with_material(std::move(g), contact_material(mu, condim, torsional, rolling));
}

/// A free box of mass `m` and half extents `half` at `p`.
inline scene::tsd::multibody::Body free_box(const std::string& name, float m, const Eigen::Vector3f& half,
                                            const Eigen::Vector3f& p, const scene::tsd::multibody::geom::Geometry& shape) {
    const Eigen::Vector3f s = 4.0f * half.cwiseProduct(half);
    const Eigen::Vector3f moments = m / 12.0f * Eigen::Vector3f(s.y() + s.z(), s.x() + s.z(), s.x() + s.y());
    return scene::free_body(scene::massive(scene::with_geom(scene::at(scene::link(name), p), shape), m, moments));
}

/// A free solid sphere of mass `m` and radius `r` at `p`.
inline scene::tsd::multibody::Body free_ball(const std::string& name, float m, float r, const Eigen::Vector3f& p,
                                             const scene::tsd::multibody::geom::Geometry& shape) {
    return scene::free_body(
        scene::massive(scene::with_geom(scene::at(scene::link(name), p), shape), m, Eigen::Vector3f::Constant(0.4f * m * r * r)));
}

inline scene::tsd::multibody::geom::Geometry box_geom(const Eigen::Vector3f& half) {
    return scene::geom(ShapeType::Box, {half.x(), half.y(), half.z()});
}
inline scene::tsd::multibody::geom::Geometry ball_geom(float r) { return scene::geom(ShapeType::Sphere, {r, 0.0f, 0.0f}); }
inline scene::tsd::multibody::geom::Geometry plane_geom() { return scene::geom(ShapeType::InfinitePlane, {0.0f, 0.0f, 0.0f}); }

/// Ten 1 kg boxes "box0" (bottom) to "box9" of half extents `half` and
/// material `material`, stacked exactly on the ground.
inline std::vector<scene::tsd::multibody::Body> ten_box_stack(const Eigen::Vector3f& half, const PhysMaterial& material) {
    std::vector<scene::tsd::multibody::Body> bodies;
    for (int i = 0; i < 10; ++i) {
        const float z = half.z() * static_cast<float>(2 * i + 1);
        bodies.push_back(free_box("box" + std::to_string(i), 1.0f, half, {0.0f, 0.0f, z}, with_material(box_geom(half), material)));
    }
    return bodies;
}

/// A world of `bodies` stepped by `solver` every `dt` seconds, with the
/// tolerance and iteration limit of `step_options`.
inline scene::tsd::World contact_world(std::vector<scene::tsd::multibody::Body> bodies, const Solver& solver,
                                       float dt = 0.002f) {
    scene::tsd::World world = scene::world_of(std::move(bodies));
    world.simulate_option.timestep = dt;
    world.simulate_option.solver_type =
        solver.type == 3 ? scene::tsd::physics::SolverType::Newton : scene::tsd::physics::SolverType::PGS;
    world.simulate_option.constraint_solver_iterations = 100;
    world.simulate_option.constraint_solver_tolerance = 1e-8f;
    return world;
}

inline const rcol::low::data::ContactSet& contacts(const CompiledWorld& w) {
    return w.world.state.components.get<rcol::low::data::ContactData>().set;
}

/// Sum of the last step's contact forces.
inline Eigen::Vector3f total_force(const CompiledWorld& w) {
    Eigen::Vector3f sum = Eigen::Vector3f::Zero();
    for (const Eigen::Vector3f& f : w.scratch->entries.get<rcol::low::data::ContactPipelineData>().forces.forces) sum += f;
    return sum;
}

struct SceneMaker : scene::LowScene {
    std::uint64_t next_material = 0;
    /// Local boxes of the runtime convex hulls colliders name, in hull index order.
    std::vector<phys_geom::aabb3::Aabb3> hull_bounds;

    std::uint64_t add_material(const PhysMaterial& m) {
        builder.add_phys_material(m);
        return next_material++;
    }

    std::uint64_t add_link(std::uint64_t parent, std::uint8_t kind,
                           std::optional<tarquen_math::spatial::spatial_inertia::RigidBodyInertia> inertia) {
        rc::model::scene_builder::LowLinkDesc desc;
        desc.parent = parent;
        desc.kind = kind;
        desc.inertia = inertia;
        return LowScene::add_link(desc, "link" + std::to_string(links.links.size()));
    }

    /// A free body; returns its ball link (the translation link is the one before).
    std::uint64_t add_free_body(const tarquen_math::spatial::spatial_inertia::RigidBodyInertia& inertia) {
        const std::uint64_t base = add_link(0, rc::model::joint::kTranslation, std::nullopt);
        return add_link(base, rc::model::joint::kBall, inertia);
    }

    std::uint64_t add_collider(std::uint64_t link, const Shape& shape, std::uint64_t material,
                               const Eigen::Vector3f& translation = Eigen::Vector3f::Zero(),
                               const Eigen::Quaternionf& rotation = Eigen::Quaternionf::Identity()) {
        Collider c;
        c.parent = ColliderParent::link(link);
        c.shape = shape;
        c.material_index = material;
        c.mask = {1, 1};
        // Corners within the margin are held before they touch, so a box
        // settles on all of them instead of rocking between two edges.
        c.margin = kMargin;
        c.translation = translation;
        c.rotation = rotation;
        return LowScene::add_collider(c);
    }

    rc::model::Model finish(const rc::model::options::Options& options, const rcol::builder::ContactSceneOptions& contact = {}) {
        rc::model::Model model = rc::sim::build_model(std::move(builder), options);
        model.add_module(vorrik_utils::asset::AssetSet<rc::model::hfield::HField>{});
        if (!hull_bounds.empty()) model.add_module(rc::model::asset::convex::RuntimeConvexHullIndex{hull_bounds});
        rararerud_broadphase::impls::builder::BroadPhaseSceneOptions broad;
        broad.override_contact_margin = contact.override_contact_margin;
        broad.links = &links;
        rararerud_broadphase::impls::builder::install_broad_phase(model, broad);
        rcol::builder::install_contact_handling(model, contact);
        return model;
    }
};

inline rc::model::options::Options step_options(const Solver& solver, float dt = 0.002f) {
    rc::model::options::Options o;
    o.timestep = dt;
    o.solver_type = solver.type;
    o.max_iterations = 100;
    o.solver_tolerance = 1e-8f;
    o.relaxation = 1.0f;
    return o;
}

/// One world of a contact model with its own step scratch.
struct ContactWorld {
    rc::sim::World world;
    vorrik_utils::mem::Guard<rc::data::PipelineData> scratch;
    SolverBackend backend;

    ContactWorld(const rc::model::Model& model, SolverBackend b)
        : world(model, rcol::builder::contact_step_graph()),
          scratch(rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model)),
          backend(b) {}

    void step(int n = 1) {
        for (int i = 0; i < n; ++i) world.step(*scratch, 0, backend);
    }
    rc::data::kinematics::DofKinematics& dofs() {
        return world.state.components.get_mut<rc::data::kinematics::DofKinematics>();
    }
    const rcol::low::data::ContactSet& contacts() const {
        return world.state.components.get<rcol::low::data::ContactData>().set;
    }
    const rcol::low::data::ContactPipelineData& pipeline() const {
        return scratch->entries.get<rcol::low::data::ContactPipelineData>();
    }
    /// Places free body `body` (its ball link) at `p` with linear velocity `v` and angular velocity `w`.
    void place(std::uint64_t body, const Eigen::Vector3f& p, const Eigen::Vector3f& v = Eigen::Vector3f::Zero(),
               const Eigen::Vector3f& w = Eigen::Vector3f::Zero()) {
        const auto& joints = world.model().components().get<rc::model::scene::LowPhyScene>().joints.joints;
        const auto& translation = joints.at(body - 2);
        const auto& ball = joints.at(body - 1);
        auto& d = dofs();
        for (int k = 0; k < 3; ++k) {
            d.pos[translation.dof_pos_index + k] = p[k];
            d.vel[translation.dof_vel_index + k] = v[k];
            d.vel[ball.dof_vel_index + k] = w[k];
        }
    }
    /// Linear velocity of free body `body`.
    Eigen::Vector3f velocity(std::uint64_t body) {
        const auto& joints = world.model().components().get<rc::model::scene::LowPhyScene>().joints.joints;
        const auto& d = dofs();
        const std::uint64_t i = joints.at(body - 2).dof_vel_index;
        return {d.vel[i], d.vel[i + 1], d.vel[i + 2]};
    }
    /// Sum of the step's contact forces.
    Eigen::Vector3f total_force() const {
        Eigen::Vector3f sum = Eigen::Vector3f::Zero();
        for (const Eigen::Vector3f& f : pipeline().forces.forces) sum += f;
        return sum;
    }
    /// World position of link `link`.
    Eigen::Vector3f position(std::uint64_t link) const {
        return world.state.components.get<rc::data::kinematics::GlobalTransforms>().transforms[link].translation;
    }
};

}  // namespace contact_test
