#include "rararerud_equality/low/constraint.hpp"

#include "point_mass.hpp"

#include <rararerud_core/data/dynamics.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/model/scene.hpp>
#include <rararerud_core/model/link.hpp>
#include <rararerud_core/pipeline/constraints/buffer.hpp>
#include <rararerud_core/pipeline/constraints/jacobi.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <rararerud_core/pipeline/inertia_force.hpp>
#include <rararerud_core/pipeline/world_or_model.hpp>
#include <vorrik_utils/check.hpp>

#include <Eigen/Cholesky>
#include <Eigen/Eigenvalues>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

namespace rararerud_equality::low::constraint {

namespace {

namespace check = vorrik_utils::check;
namespace buffer = rararerud_core::pipeline::constraints::buffer;
using model::Entity;
using rararerud_core::model::scene::LinkTraversalPath;
using rararerud_core::model::scene::LowPhyScene;

/// An entity's motion link (whose DOFs move it), world pose and velocity.
struct Body {
    std::uint64_t motion_link = 0;
    Eigen::Matrix3f rotation = Eigen::Matrix3f::Identity();
    Eigen::Vector3f translation = Eigen::Vector3f::Zero();
    Eigen::Vector3f angular = Eigen::Vector3f::Zero();
    /// The velocity of the body-fixed point at the world origin.
    Eigen::Vector3f linear = Eigen::Vector3f::Zero();
    /// The spatial acceleration (world origin) with zero joint accelerations.
    Eigen::Vector3f angular_acc = Eigen::Vector3f::Zero();
    Eigen::Vector3f linear_acc = Eigen::Vector3f::Zero();

    Eigen::Vector3f point(const Eigen::Vector3f& local) const { return rotation * local + translation; }
    Eigen::Vector3f velocity_at(const Eigen::Vector3f& p) const { return linear + angular.cross(p); }
    /// The acceleration of the body point at `p` with zero joint accelerations.
    Eigen::Vector3f acceleration_at(const Eigen::Vector3f& p) const {
        return linear_acc + angular_acc.cross(p) + angular.cross(velocity_at(p));
    }
};

struct WorldView {
    const LowPhyScene& scene;
    const rararerud_core::data::kinematics::LinkKinematics& links;
    const rararerud_core::data::kinematics::GlobalTransforms& transforms;
    const rararerud_core::pipeline::forward::DofWorldAxes& axes;
    std::span<const MocapMotion> mocaps;
    const rararerud_core::model::link::LinkInertias& inertias;

    Body body(const Entity& e) const {
        Body out;
        const std::uint64_t transform =
            e.kind == Entity::Kind::Link ? e.index : static_cast<std::uint64_t>(scene.links.size()) + e.index;
        const auto& x = check::at(transforms.transforms, transform);
        out.rotation = x.rotation.transpose();
        out.translation = x.translation;
        if (e.kind == Entity::Kind::Link) {
            out.motion_link = e.index;
            const auto v = links.get_link_velocity_base(e.index, transforms);
            out.angular = v.angular;
            out.linear = v.linear;
        } else {
            const MocapMotion& m = check::at(mocaps, e.index);
            out.angular = m.angular;
            out.linear = m.linear;
        }
        return out;
    }

    /// 1 over the mass of a link end's motion link; 0 for the world, a
    /// mocap body and a massless link.
    float inverse_mass(const Entity& e) const {
        if (!e.is_moving_link()) return 0.0f;
        const float m = check::at(inertias.inertias, e.index).mass;
        return m > 0.0f ? 1.0f / m : 0.0f;
    }

    /// The mass of the articulation a moving link belongs to.
    float articulation_mass(std::uint64_t link) const {
        const auto& set = scene.articulations;
        const auto& art = check::at(set.articulations, check::at(set.link_to_articulation, link));
        float sum = 0.0f;
        for (std::uint64_t l = art.link_start; l < art.link_start + art.num_link; ++l) {
            sum += check::at(inertias.inertias, l).mass;
        }
        return sum;
    }

    /// Whether `path`'s joints let its link's centre move in all three
    /// directions on their own (a free body, or one on three slides).
    bool translates_freely(const LinkTraversalPath& path) const {
        namespace joint = rararerud_core::model::joint;
        std::uint64_t translations = 0;
        for (const std::uint64_t link : path.links) {
            const std::uint8_t kind = scene.joint_at(scene.link_at(link).joint).kind;
            translations += kind == joint::kTranslation ? 3 : kind == joint::kSlide ? 1 : 0;
        }
        return translations >= 3;
    }

    /// Whether a weld pins the centre of mass of its first end rather than
    /// its second's: the end that hangs on the weld, whichever the file
    /// names first. That is a free body held by a body that is not free,
    /// else the end of the lighter articulation, else the lighter link.
    /// Its weight then stays on the position rows; pinned at the other
    /// centre, it hung on the rotation rows by the lever between the two.
    bool pins_first(const model::LowEqualityWeld& weld, const LinkTraversalPath& path_a,
                    const LinkTraversalPath& path_b) const {
        if (!weld.entity_a.is_moving_link()) return false;
        if (!weld.entity_b.is_moving_link()) return true;
        const bool free_a = translates_freely(path_a), free_b = translates_freely(path_b);
        if (free_a != free_b) return free_a;
        const float art_a = articulation_mass(weld.entity_a.index), art_b = articulation_mass(weld.entity_b.index);
        if (art_a != art_b) return art_a < art_b;
        const auto mass = [&](const Entity& e) { return check::at(inertias.inertias, e.index).mass; };
        return mass(weld.entity_a) < mass(weld.entity_b);
    }

    /// The weld's anchors moved to the point it pins: the centre of mass of
    /// the end `pins_first` names. The weld holds the whole relative pose,
    /// so any two points that coincide in it give the same constraint; at a
    /// centre of mass the load stays on the position rows, where a far
    /// anchor would hang it on the rotation rows by a lever of the anchor's
    /// distance.
    std::pair<Eigen::Vector3f, Eigen::Vector3f> pinned_anchors(const model::LowEqualityWeld& weld, bool first) const {
        const auto centre = [&](const Entity& e) { return check::at(inertias.inertias, e.index).center_of_mass(); };
        if (first) {
            const Eigen::Vector3f c = centre(weld.entity_a);
            return {c, weld.anchor_b + weld.relative_rotation.conjugate() * (c - weld.anchor_a)};
        }
        if (weld.entity_b.is_moving_link()) {
            const Eigen::Vector3f c = centre(weld.entity_b);
            return {weld.anchor_a + weld.relative_rotation * (c - weld.anchor_b), c};
        }
        return {weld.anchor_a, weld.anchor_b};
    }

    /// Sets `body`'s acceleration with zero joint accelerations: the sum
    /// over its path of v × S·q̇, each term taken in its link's frame and
    /// moved to world axes at the world origin (the cross product commutes
    /// with the move, so one move per link).
    void add_bias_acceleration(const LinkTraversalPath& path, Body& body) const {
        for (const std::uint64_t link : path.links) {
            const auto& v = check::at(links.velocities, link);
            const auto& joint = check::at(links.joint_velocities, link);
            const tarquen_math::spatial::spatial_vec::MotionVector local{
                v.angular.cross(joint.angular), v.angular.cross(joint.linear) + v.linear.cross(joint.angular)};
            const auto world = check::at(transforms.transforms, link).inverse_apply_motion(local);
            body.angular_acc += world.angular;
            body.linear_acc += world.linear;
        }
    }
};

/// A mocap body moves only by being placed: its velocity is its pose
/// change over the last step (none in the step it is first seen).
void update_mocap_motions(const LowPhyScene& scene, const rararerud_core::data::kinematics::GlobalTransforms& transforms,
                          float h, std::span<MocapMotion> mocaps) {
    for (std::size_t i = 0; i < mocaps.size(); ++i) {
        MocapMotion& m = mocaps[i];
        const auto& x = check::at(transforms.transforms, scene.links.size() + i);
        const Eigen::Matrix3f rotation = x.rotation.transpose();
        m.angular.setZero();
        Eigen::Vector3f origin_velocity = Eigen::Vector3f::Zero();
        if (m.seen && h > 0.0f) {
            const Eigen::AngleAxisf turn(rotation * m.rotation.transpose());
            m.angular = turn.axis() * (turn.angle() / h);
            origin_velocity = (x.translation - m.translation) / h;
        }
        // The velocity of the body point at the world origin.
        m.linear = origin_velocity - m.angular.cross(x.translation);
        m.rotation = rotation;
        m.translation = x.translation;
        m.seen = true;
    }
}

/// The part of b's motion less a's that no DOF carries: that of mocap ends.
Eigen::Vector3f placed_motion(const Entity& a, const Entity& b, const Eigen::Vector3f& of_a, const Eigen::Vector3f& of_b) {
    const Eigen::Vector3f zero = Eigen::Vector3f::Zero();
    return (b.kind == Entity::Kind::Mocap ? of_b : zero) - (a.kind == Entity::Kind::Mocap ? of_a : zero);
}

/// The row parameters of a row whose error x, besides moving at J·q̇ = v,
/// drifts by `drift` = ½·h²·J̇·q̇ over the step. The rate the error actually
/// had over the last step is v − drift/h (J was taken a step earlier), and
/// the coming step moves it by h·J·q̇' + drift: without both the rows take
/// every centripetal motion for a growing error and let the bodies sag.
/// `placed` is the part of v that mocap ends move (not a DOF's), which the
/// solved DOF velocities must make up for.
model::ForceParams drifting_row_params(const model::ConstraintForceModel& force, float x, float v, float drift, float placed,
                                       float h) {
    model::ForceParams out = model::get_force_params(force, x, v - drift / h, h);
    out.position_error += drift / h + placed;
    return out;
}

/// The force model's softness (scale − 1)·A_ii moved onto the same inverse
/// mass `weight` for each of a point's three rows. A_ii of a row along a
/// world axis depends on how the body is turned: a light lever seen
/// obliquely gives every axis its large inverse mass, which made the rows
/// along the lever, the ones that carry the load, the softest of all.
/// Nothing changes for a weight of 0 (no end with mass).
model::ForceParams with_isotropic_softness(model::ForceParams params, float weight) {
    if (weight > 0.0f) {
        params.inv_eff_mass_add += (params.inv_eff_mass_scale - 1.0f) * weight;
        params.inv_eff_mass_scale = 1.0f;
    }
    return params;
}

/// The eigenvectors of a point's J·M⁻¹·Jᵀ block, as columns, and their
/// eigenvalues; an eigenvalue below 1e-4 of the largest (a direction the
/// bodies cannot move the point in, such as the axis of a planar loop) is
/// given as 0.
struct PointAxes {
    Eigen::Matrix3f axes = Eigen::Matrix3f::Identity();
    Eigen::Vector3f inverse_mass = Eigen::Vector3f::Zero();
};

PointAxes point_axes(const Eigen::Matrix3f& block) {
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3f> solver;
    solver.computeDirect(block);
    const Eigen::Vector3f values = solver.eigenvalues();
    const float floor = 1e-4f * values.maxCoeff();
    PointAxes out;
    out.axes = solver.eigenvectors();
    for (int k = 0; k < 3; ++k) out.inverse_mass[k] = values[k] > floor ? values[k] : 0.0f;
    return out;
}

/// The position terms that hold a weld's six rows (three point rows, then
/// three rotation rows) against `motion`, the rate the bodies' own motion
/// gives their errors over the step (h·(J̇·q̇ − J·M⁻¹·c), no load), as hard
/// rows would. The solver adds `soft` to the rows' diagonal, so with
/// A·s = motion the rows solve (A + R)·λ = −(motion + R·s) to λ = −s, the
/// hard rows' answer. s is the least such, through the pseudo-inverse of
/// the rows' inverse mass scaled to a unit diagonal: it moves smoothly with
/// the pose, so the solver's warm start stays good, and a motion no DOF can
/// follow asks for no impulse. A row the bodies barely move (its inverse
/// mass below 1e-4 of the largest of its three) is left out, as its few
/// entries are rounding rather than motion.
Eigen::Matrix<float, 6, 1> weld_motion_hold(const Eigen::Matrix<float, 6, 6>& inverse_mass, const Eigen::Matrix<float, 6, 1>& soft,
                                            const Eigen::Matrix<float, 6, 1>& motion) {
    using Vector = Eigen::Matrix<float, 6, 1>;
    using Matrix = Eigen::Matrix<float, 6, 6>;
    using Columns = Eigen::Matrix<float, 6, Eigen::Dynamic, 0, 6, 6>;
    using Square = Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, 0, 6, 6>;
    const Vector diagonal = inverse_mass.diagonal();
    Vector scale = Vector::Zero();
    for (int k = 0; k < 6; ++k) {
        const float largest = diagonal.segment<3>(k - k % 3).maxCoeff();
        if (diagonal[k] > 0.0f && diagonal[k] >= 1e-4f * largest) scale[k] = 1.0f / std::sqrt(diagonal[k]);
    }
    const Matrix unit = scale.asDiagonal() * inverse_mass * scale.asDiagonal();
    // Pivoted elimination finds r independent columns C of the unit matrix U;
    // U = C·W⁻¹·Cᵀ with W the r × r block they cross at, so
    // U⁺ = C·G⁻¹·W·G⁻¹·Cᵀ with G = Cᵀ·C.
    Matrix rest = unit;
    std::array<int, 6> columns{};
    std::array<bool, 6> taken{};
    int rank = 0;
    for (; rank < 6; ++rank) {
        int pivot = -1;
        for (int k = 0; k < 6; ++k) {
            if (!taken[k] && (pivot < 0 || rest(k, k) > rest(pivot, pivot))) pivot = k;
        }
        if (!(rest(pivot, pivot) >= 1e-4f)) break;
        taken[pivot] = true;
        columns[rank] = pivot;
        const Vector column = rest.col(pivot) / std::sqrt(rest(pivot, pivot));
        rest.noalias() -= column * column.transpose();
    }
    if (rank == 0) return Vector::Zero();
    Columns c(6, rank);
    Square crossing(rank, rank);
    for (int a = 0; a < rank; ++a) {
        c.col(a) = unit.col(columns[a]);
        for (int b = 0; b < rank; ++b) crossing(a, b) = unit(columns[a], columns[b]);
    }
    const Eigen::LLT<Square> gram(c.transpose() * c);
    const Eigen::Matrix<float, Eigen::Dynamic, 1, 0, 6, 1> inner = gram.solve(crossing * gram.solve(c.transpose() * scale.cwiseProduct(motion)));
    return soft.cwiseProduct(scale.cwiseProduct(c * inner));
}

rararerud_core::pipeline::constraints::jacobi::Vector6f weights(const Eigen::Vector3f& angular, const Eigen::Vector3f& linear) {
    rararerud_core::pipeline::constraints::jacobi::Vector6f out;
    out << angular, linear;
    return out;
}

using Vector6f = rararerud_core::pipeline::constraints::jacobi::Vector6f;

/// N rows between the same two paths, walked once: row r's coefficient of a
/// DOF is axis · w_a[r] over path A plus axis · w_b[r] over path B, summed
/// exactly as a single row's walk sums them.
template <std::size_t N>
struct PathRows {
    std::array<Vector6f, N> w_a;
    std::array<Vector6f, N> w_b;
};

/// Lanes of one DOF's coefficients: the N rows side by side, one AVX register.
inline constexpr std::size_t kLanes = 8;
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
/// Weight k of every row, per axis component k.
using LaneWeights = std::array<Lanes, 6>;

template <std::size_t N>
LaneWeights lane_weights(const std::array<Vector6f, N>& w) {
    static_assert(N <= kLanes);
    LaneWeights out{};
    for (std::size_t k = 0; k < 6; ++k) {
        for (std::size_t r = 0; r < N; ++r) out[k][r] = w[r][static_cast<Eigen::Index>(k)];
    }
    return out;
}

/// Every row's axis · w at once, each lane summing its six products in the
/// order of `PathDof::dot` (no fused multiply-add), so each equals that
/// row's own dot product.
inline Lanes lane_dots(std::span<const float, 6> axis, const LaneWeights& w) {
    Lanes sum{};
    for (std::size_t k = 0; k < 6; ++k) sum = sum + axis[k] * w[k];
    return sum;
}

template <std::size_t N>
void gather_rows(const WorldView& w, const LinkTraversalPath& path_a, const LinkTraversalPath& path_b,
                 const PathRows<N>& rows, RowScratch& out) {
    namespace jacobi = rararerud_core::pipeline::constraints::jacobi;
    out.clear();
    const LaneWeights w_a = lane_weights(rows.w_a);
    const LaneWeights w_b = lane_weights(rows.w_b);
    jacobi::PathDofSequence seq_a(w.scene, path_a.links, w.axes.axes);
    jacobi::PathDofSequence seq_b(w.scene, path_b.links, w.axes.axes);
    std::optional<jacobi::PathDof> a = seq_a.next();
    std::optional<jacobi::PathDof> b = seq_b.next();
    while (a || b) {
        if (a && (!b || a->dof < b->dof)) {
            const Lanes c = lane_dots(a->axis, w_a);
            for (std::size_t r = 0; r < N; ++r) out.emplace_back(a->dof, c[r]);
            a = seq_a.next();
        } else if (b && (!a || b->dof < a->dof)) {
            const Lanes c = lane_dots(b->axis, w_b);
            for (std::size_t r = 0; r < N; ++r) out.emplace_back(b->dof, c[r]);
            b = seq_b.next();
        } else {
            const Lanes ca = lane_dots(a->axis, w_a);
            const Lanes cb = lane_dots(b->axis, w_b);
            for (std::size_t r = 0; r < N; ++r) out.emplace_back(a->dof, ca[r] + cb[r]);
            a = seq_a.next();
            b = seq_b.next();
        }
    }
}

/// Row r of N gathered rows, as (DOF, coefficient) entries.
template <std::size_t N>
auto gathered_row(const RowScratch& gathered, std::size_t r) {
    return std::views::iota(std::size_t{0}, gathered.size() / N) |
           std::views::transform([&gathered, r](std::size_t i) { return gathered[N * i + r]; });
}

/// Pushes the rows and records in `states` which were stored.
template <class Source>
void push_row(buffer::GenericConstraintBuffer<model::ForceParams>& equality, const Source& row,
              const model::ForceParams& params, EqualityRowState& state) {
    state.active = equality.push2(row, params, state.impulse);
}

/// The weights of the rows along the columns of `axes` of the point constraint p_a = p_b.
void point_weights(const Eigen::Matrix3f& axes, const Eigen::Vector3f& p_a, const Eigen::Vector3f& p_b, Vector6f* w_a,
                         Vector6f* w_b) {
    for (int k = 0; k < 3; ++k) {
        const Eigen::Vector3f d = axes.col(k);
        w_a[k] = weights(d.cross(p_a), -d);
        w_b[k] = weights(p_b.cross(d), d);
    }
}

/// The error and rate of the point constraint p_a = p_b.
std::pair<Eigen::Vector3f, Eigen::Vector3f> point_error(const Body& a, const Body& b, const Eigen::Vector3f& p_a,
                                                        const Eigen::Vector3f& p_b) {
    return {p_b - p_a, b.velocity_at(p_b) - a.velocity_at(p_a)};
}

Eigen::Vector3f vec_of(const Eigen::Quaternionf& q) { return q.vec(); }

}  // namespace

EqualityConstraintData EqualityConstraintData::make(const model::EqualityModel& model) {
    EqualityConstraintData out;
    for (const auto& c : model.connects) out.connect_active.push_back(c.active);
    out.connect_axes.assign(model.connects.size(), Eigen::Matrix3f::Identity());
    for (const auto& weld : model.welds) out.weld_active.push_back(weld.active);
    out.connect_rows.resize(3 * model.connects.size());
    out.weld_rows.resize(6 * model.welds.size());
    out.joint_rows.resize(model.joints.size());
    std::size_t mocaps = 0;
    const auto count = [&mocaps](const Entity& e) {
        if (e.kind == Entity::Kind::Mocap) mocaps = std::max<std::size_t>(mocaps, e.index + 1);
    };
    for (const auto& c : model.connects) count(c.entity_a), count(c.entity_b);
    for (const auto& weld : model.welds) count(weld.entity_a), count(weld.entity_b);
    out.mocaps.resize(mocaps);
    return out;
}

bool BuildEqualityConstraints::is_active(const rararerud_core::model::Model& model) const {
    return model.components().get<model::EqualityModel>().enabled;
}

void BuildEqualityConstraints::build_constraint_island(rararerud_core::pipeline::constraints::island::UnionContext& ctx) const {
    const auto& eq = ctx.model.components().get<model::EqualityModel>();
    const auto unite = [&](bool active, const Entity& a, const Entity& b) {
        if (active && a.is_moving_link() && b.is_moving_link()) ctx.unite_two_link_constraint(a.index, b.index);
    };
    for (const auto& c : eq.connects) unite(c.active, c.entity_a, c.entity_b);
    for (const auto& weld : eq.welds) unite(weld.active, weld.entity_a, weld.entity_b);
    for (const auto& j : eq.joints) {
        if (!j.active || !j.joint_b) continue;
        ctx.unite_two_link_constraint(ctx.scene.joint_at(j.joint_a).link, ctx.scene.joint_at(*j.joint_b).link);
    }
}

void BuildEqualityConstraints::build_constraints(rararerud_core::pipeline::constraints::ConstraintBuildContext& ctx) const {
    namespace kin = rararerud_core::data::kinematics;
    const auto& eq = ctx.model.components().get<model::EqualityModel>();
    const auto& scene = ctx.model.components().get<LowPhyScene>();
    auto& data = ctx.data.components.get_mut<EqualityConstraintData>();
    const auto& dofs = ctx.data.components.get<kin::DofKinematics>();
    const WorldView w{scene, ctx.data.components.get<kin::LinkKinematics>(), ctx.data.components.get<kin::GlobalTransforms>(),
                      ctx.data.components.get<rararerud_core::pipeline::forward::DofWorldAxes>(), data.mocaps,
                      rararerud_core::pipeline::world_or_model<rararerud_core::model::link::LinkInertias>(ctx.data, ctx.model)};
    update_mocap_motions(scene, w.transforms, ctx.dt, data.mocaps);
    auto path_a = ctx.mems.take<LinkTraversalPath>();
    auto path_b = ctx.mems.take<LinkTraversalPath>();
    const float h = ctx.dt;

    const auto prepare = [&](const Entity& ea, const Entity& eb) {
        Body a = w.body(ea), b = w.body(eb);
        path_a->rebuild_from(scene, a.motion_link, false);
        path_b->rebuild_from(scene, b.motion_link, false);
        w.add_bias_acceleration(*path_a, a);
        w.add_bias_acceleration(*path_b, b);
        return std::pair{a, b};
    };
    const auto point_drift = [h](const Body& a, const Body& b, const Eigen::Vector3f& p_a, const Eigen::Vector3f& p_b) {
        return Eigen::Vector3f(0.5f * h * h * (b.acceleration_at(p_b) - a.acceleration_at(p_a)));
    };

    auto gathered = ctx.mems.take<RowScratch>();
    auto point_mass_scratch = ctx.mems.take<PointMassScratch>();
    auto velocity_product_scratch = ctx.mems.take<VelocityProductScratch>();
    std::optional<PointMass> point_mass;
    const auto* inertia = ctx.data.components.find<rararerud_core::pipeline::inertia_force::InertiaMatrixBiasForce>();
    if (inertia != nullptr && !(eq.connects.empty() && eq.welds.empty())) {
        namespace pipeline = rararerud_core::pipeline;
        const BiasForceParts parts{
            scene,
            w.inertias,
            w.transforms,
            w.axes.axes,
            inertia->bias_force,
            pipeline::inertia_force::effective_gravity(ctx.model.components().get<rararerud_core::model::options::Options>(),
                                                       ctx.data),
            pipeline::world_or_model<rararerud_core::data::dynamics::DynamicsData>(ctx.data, ctx.model).external_forces,
            inertia->half_step_correction};
        point_mass.emplace(scene, ctx.mass_factors, velocity_product_forces(parts, *velocity_product_scratch),
                           *point_mass_scratch);
    }
    // A connect's rows run along the eigenvectors of their J·M⁻¹·Jᵀ block, so
    // that the force model's softness, a share of each row's diagonal, is
    // that share of the whole block: every direction then mixes the load and
    // the force model's reference acceleration in the force model's
    // proportion, and the point sags by that share of the load's own
    // acceleration. A body hung from a point sags the same way whichever way
    // it is turned, and the rows' damping finds no sag that comes and goes.
    // The error's acceleration from the bodies' own motion (J̇·q̇ and the
    // joints' velocity-product forces) is no load: it is held as a hard row
    // would hold it, for connects and welds alike. A weld's point rows keep
    // world axes and 1/m of each end as their softness: its rotation rows pin
    // the DOFs its point rows pin, so six rows barely regularised would slow
    // the solver's sweeps several times over.
    for (std::size_t i = 0; i < eq.connects.size() && i < data.connect_active.size() && 3 * i + 2 < data.connect_rows.size() &&
                            i < data.connect_axes.size();
         ++i) {
        if (!data.connect_active[i]) continue;
        const auto& c = eq.connects[i];
        const auto [a, b] = prepare(c.entity_a, c.entity_b);
        const Eigen::Vector3f p_a = a.point(c.anchor_a), p_b = b.point(c.anchor_b);
        PathRows<3> rows;
        point_weights(Eigen::Matrix3f::Identity(), p_a, p_b, rows.w_a.data(), rows.w_b.data());
        gather_rows(w, *path_a, *path_b, rows, *gathered);
        const auto [error, rate] = point_error(a, b, p_a, p_b);
        const Eigen::Vector3f drift = point_drift(a, b, p_a, p_b);
        const Eigen::Vector3f placed = placed_motion(c.entity_a, c.entity_b, a.velocity_at(p_a), b.velocity_at(p_b));
        std::optional<PointBlock> block;
        if (point_mass) block = point_mass->block<3>(*gathered);
        EqualityRowState* states = &data.connect_rows[3 * i];
        Eigen::Matrix3f& axes = data.connect_axes[i];
        // The last step's impulses, turned onto this step's axes.
        Eigen::Vector3f impulse = Eigen::Vector3f::Zero();
        for (int k = 0; k < 3; ++k) {
            if (states[k].active) impulse += states[k].impulse * axes.col(k);
        }
        Eigen::Vector3f inverse_mass = Eigen::Vector3f::Zero(), motion = Eigen::Vector3f::Zero();
        if (block) {
            const PointAxes eigen = point_axes(block->inverse_mass);
            axes = eigen.axes;
            inverse_mass = eigen.inverse_mass;
            point_weights(axes, p_a, p_b, rows.w_a.data(), rows.w_b.data());
            gather_rows(w, *path_a, *path_b, rows, *gathered);
            // The rate the bodies' own motion gives the error over the step: h·(J̇·q̇ − J·M⁻¹·c).
            motion = 2.0f * drift / h - h * block->bias_acceleration;
        } else {
            axes.setIdentity();
        }
        const float weight = w.inverse_mass(c.entity_a) + w.inverse_mass(c.entity_b);
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3f n = axes.col(k);
            model::ForceParams params =
                drifting_row_params(c.force_model, n.dot(error), n.dot(rate), n.dot(drift), n.dot(placed), h);
            if (!block) {
                // Without a mass matrix (a graph that builds none) each end counts its own mass.
                params = with_isotropic_softness(params, weight);
            } else if (inverse_mass[k] > 0.0f) {
                params.position_error += (params.inv_eff_mass_scale - 1.0f) * n.dot(motion);
            }
            states[k].impulse = n.dot(impulse);
            push_row(ctx.equality, gathered_row<3>(*gathered, k), params, states[k]);
        }
    }

    for (std::size_t i = 0; i < eq.welds.size() && i < data.weld_active.size() && 6 * i + 5 < data.weld_rows.size(); ++i) {
        if (!data.weld_active[i]) continue;
        const auto& weld = eq.welds[i];
        const auto [a, b] = prepare(weld.entity_a, weld.entity_b);
        EqualityRowState* states = &data.weld_rows[6 * i];
        const auto [anchor_a, anchor_b] = w.pinned_anchors(weld, w.pins_first(weld, *path_a, *path_b));
        const Eigen::Vector3f p_a = a.point(anchor_a), p_b = b.point(anchor_b);
        const Eigen::Quaternionf q_a(a.rotation), q_b(b.rotation);
        const Eigen::Quaternionf q1 = q_a * weld.relative_rotation;
        const Eigen::Quaternionf q2 = q_b.conjugate();
        const Eigen::Vector3f error = weld.torque_scale * vec_of(q2 * q1);
        // vec(q2 ⊗ (ω, 0) ⊗ q1) is linear in ω: its matrix, column by column.
        Eigen::Matrix3f rate;
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3f e = Eigen::Vector3f::Unit(k);
            rate.col(k) = vec_of(q2 * Eigen::Quaternionf(0.0f, e.x(), e.y(), e.z()) * q1);
        }
        const Eigen::Vector3f velocity = weld.torque_scale * 0.5f * rate * (a.angular - b.angular);
        const Eigen::Vector3f turn_drift = weld.torque_scale * 0.25f * h * h * rate * (a.angular_acc - b.angular_acc);
        // Three point rows, then three rotation rows over the angular axes only.
        PathRows<6> rows;
        point_weights(Eigen::Matrix3f::Identity(), p_a, p_b, rows.w_a.data(), rows.w_b.data());
        for (int k = 0; k < 3; ++k) {
            const Eigen::Vector3f wk = weld.torque_scale * 0.5f * rate.row(k).transpose();
            rows.w_a[3 + k] = weights(wk, Eigen::Vector3f::Zero());
            rows.w_b[3 + k] = weights(-wk, Eigen::Vector3f::Zero());
        }
        gather_rows(w, *path_a, *path_b, rows, *gathered);
        const auto [point, point_rate] = point_error(a, b, p_a, p_b);
        const Eigen::Vector3f drift = point_drift(a, b, p_a, p_b);
        const Eigen::Vector3f placed = placed_motion(weld.entity_a, weld.entity_b, a.velocity_at(p_a), b.velocity_at(p_b));
        const Eigen::Vector3f placed_turn =
            weld.torque_scale * 0.5f * rate * placed_motion(weld.entity_b, weld.entity_a, b.angular, a.angular);
        const float weight = w.inverse_mass(weld.entity_a) + w.inverse_mass(weld.entity_b);
        std::array<model::ForceParams, 6> params;
        for (int k = 0; k < 3; ++k) {
            params[k] = with_isotropic_softness(
                drifting_row_params(weld.force_model, point[k], point_rate[k], drift[k], placed[k], h), weight);
            params[3 + k] = drifting_row_params(weld.force_model, error[k], velocity[k], turn_drift[k], placed_turn[k], h);
        }
        if (point_mass) {
            if (const std::optional<WeldBlock> block = point_mass->block<6>(*gathered)) {
                Vector6f motion;
                motion << 2.0f * drift / h, 2.0f * turn_drift / h;
                motion -= h * block->bias_acceleration;
                Vector6f soft;
                for (int k = 0; k < 6; ++k) {
                    soft[k] = (params[k].inv_eff_mass_scale - 1.0f) * block->inverse_mass(k, k) + params[k].inv_eff_mass_add;
                }
                const Vector6f hold = weld_motion_hold(block->inverse_mass, soft, motion);
                for (int k = 0; k < 6; ++k) params[k].position_error += hold[k];
            }
        }
        for (std::size_t k = 0; k < 6; ++k) push_row(ctx.equality, gathered_row<6>(*gathered, k), params[k], states[k]);
    }

    for (std::size_t i = 0; i < eq.joints.size() && i < data.joint_rows.size(); ++i) {
        const auto& j = eq.joints[i];
        EqualityRowState& state = data.joint_rows[i];
        if (!j.active) {
            state.active = false;
            continue;
        }
        const auto& ja = scene.joint_at(j.joint_a);
        const float qa = check::at(dofs.pos, ja.dof_pos_index) - ja.ref_;
        const float ua = check::at(dofs.vel, ja.dof_vel_index);
        const auto& c = j.polycoeff;
        std::array<std::pair<std::uint64_t, float>, 2> entries{{{ja.dof_vel_index, 1.0f}, {0, 0.0f}}};
        std::size_t count = 1;
        float x = qa - c[0], v = ua, drift = 0.0f;
        if (j.joint_b) {
            const auto& jb = scene.joint_at(*j.joint_b);
            const float s = check::at(dofs.pos, jb.dof_pos_index) - jb.ref_;
            x = qa - (c[0] + s * (c[1] + s * (c[2] + s * (c[3] + s * c[4]))));
            const float g = c[1] + s * (2.0f * c[2] + s * (3.0f * c[3] + s * 4.0f * c[4]));
            const float ub = check::at(dofs.vel, jb.dof_vel_index);
            v = ua - g * ub;
            // The polynomial's curvature: x'' = −g'·u_b² at zero accelerations.
            const float curvature = 2.0f * c[2] + s * (6.0f * c[3] + s * 12.0f * c[4]);
            drift = -0.5f * h * h * curvature * ub * ub;
            entries[1] = {jb.dof_vel_index, -g};
            if (entries[1].first < entries[0].first) std::swap(entries[0], entries[1]);
            count = 2;
        }
        const std::span<const std::pair<std::uint64_t, float>> row(entries.data(), count);
        push_row(ctx.equality, row, drifting_row_params(j.constraint_force, x, v, drift, 0.0f, h), state);
    }
}

void BuildEqualityConstraints::post_constraint_solved(rararerud_core::pipeline::constraints::ConstraintSolvedContext& ctx) const {
    auto& data = ctx.data.components.get_mut<EqualityConstraintData>();
    std::uint64_t row = ctx.equality_row_range.start;
    for (auto* list : {&data.connect_rows, &data.weld_rows, &data.joint_rows}) {
        for (auto& s : *list) {
            if (row >= ctx.equality_row_range.end) return;
            if (!s.active) continue;
            s.impulse = check::at(ctx.equality_lambda, ctx.equality_global_to_local.at(row));
            ++row;
        }
    }
}

}  // namespace rararerud_equality::low::constraint
