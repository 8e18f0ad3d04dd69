#include "rararerud_core/algorithm/inertia_matrix_method.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/algorithm/rne.hpp"
#include "rararerud_core/index_error.hpp"

#include "vorrik_utils/check.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm {

using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_inertia::RigidBodyInertia;
using tarquen_math::spatial::spatial_vec::cross_motion;
using tarquen_math::spatial::spatial_vec::ForceVector;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;

/// Block-local DOFs `first` .. `first + count - 1`.
struct DofRun {
    std::uint64_t first;
    std::uint64_t count;
};

// DOFs paired, or links composed, at once: one vector register of doubles.
// Root-frame terms of a link far from its root are ~m·R² while the entries
// they build are ~the link's own inertia: they are summed in double so that
// the cancellation between them costs nothing a float entry can hold.
constexpr std::uint64_t kLanes = 4;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

/// A root-frame inertia: Ī (xx, xy, xz, yy, yz, zz), m, h.
using Composite = std::array<double, 10>;
/// A root-frame motion or force: angular, then linear.
using Spatial = std::array<double, 6>;
/// The same as two lane groups, (x, y, z, 0) each: stored and read whole, so
/// that a value written for a parent is read back by its child without the
/// wait a load pays when it spans several narrower stores.
using SpatialLanes = std::array<Lanes, 2>;
using LaneIndices = long long __attribute__((vector_size(kLanes * sizeof(long long))));

/// One articulation's working lists of a pass, pooled so that their storage
/// is reused. Lists per link are indexed from the articulation's first link.
struct ArticulationPass {
    /// From the link's root frame to its own frame.
    std::vector<PluckerTransform> from_root;
    /// Composite inertias, in the root frame.
    std::vector<Composite> composite;
    /// The link's joint DOFs.
    std::vector<DofRun> joint_dofs;
    /// The DOFs of the link's ancestors, merged into runs: [offsets[l], offsets[l + 1]).
    std::vector<DofRun> ancestor_runs;
    std::vector<std::size_t> run_offsets;
    /// The motion axis of every DOF in its root frame, component by
    /// component: component k of DOF d at k·stride + d, so that the pairings
    /// of one force with a run of axes read each component contiguously.
    std::vector<double> axes;
    /// For the bias forces, in the root frame: link velocities and
    /// accelerations, and the net force of each link's subtree.
    std::vector<SpatialLanes> velocities;
    std::vector<SpatialLanes> accelerations;
    std::vector<SpatialLanes> forces;
    /// Each link's own inertia in the root frame, kept for bias passes at
    /// the same pose (`PoseTerms`).
    std::vector<Composite> own;
};

PoseTerms::PoseTerms() = default;
PoseTerms::~PoseTerms() = default;
PoseTerms::PoseTerms(PoseTerms&&) noexcept = default;
PoseTerms& PoseTerms::operator=(PoseTerms&&) noexcept = default;

namespace {

template <std::size_t N>
void add(std::array<double, N>& to, const std::array<double, N>& from) {
    for (std::size_t k = 0; k < N; ++k) to[k] += from[k];
}

void add(SpatialLanes& to, const SpatialLanes& from) {
    to[0] += from[0];
    to[1] += from[1];
}

SpatialLanes to_lanes(const Spatial& x) { return {Lanes{x[0], x[1], x[2], 0.0}, Lanes{x[3], x[4], x[5], 0.0}}; }

/// Component k of a motion or force held as lanes.
double component(const SpatialLanes& x, std::size_t k) { return x[k / 3][k % 3]; }

// For one link in doubles or for a group of links in lanes alike.
template <class T>
std::array<T, 3> cross(T ax, T ay, T az, T bx, T by, T bz) {
    return {ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx};
}

/// I·x: (Ī·ω + h×v, m·v − h×ω).
// Inlined, as are the per-link helpers below: called once a DOF or a link,
// an out-of-line call costs a good share of the work it does.
template <class T>
[[gnu::always_inline]] inline std::array<T, 6> times(const std::array<T, 10>& c, const std::array<T, 6>& x) {
    const auto hv = cross(c[7], c[8], c[9], x[3], x[4], x[5]);
    const auto hw = cross(c[7], c[8], c[9], x[0], x[1], x[2]);
    return {c[0] * x[0] + c[1] * x[1] + c[2] * x[2] + hv[0], c[1] * x[0] + c[3] * x[1] + c[4] * x[2] + hv[1],
            c[2] * x[0] + c[4] * x[1] + c[5] * x[2] + hv[2], c[6] * x[3] - hw[0],
            c[6] * x[4] - hw[1],                              c[6] * x[5] - hw[2]};
}

/// a × b of two (x, y, z, 0) lane groups, each component formed as `cross`
/// forms it.
Lanes cross(Lanes a, Lanes b) {
    constexpr LaneIndices kYzx{1, 2, 0, 3};
    constexpr LaneIndices kZxy{2, 0, 1, 3};
    return __builtin_shuffle(a, kYzx) * __builtin_shuffle(b, kZxy) - __builtin_shuffle(a, kZxy) * __builtin_shuffle(b, kYzx);
}

double dot(const Spatial& a, const SpatialLanes& b) {
    double sum = 0.0;
    for (std::size_t k = 0; k < 6; ++k) sum += a[k] * component(b, k);
    return sum;
}

/// `x` given in the frame that `from_root` maps to, in the root frame:
/// (Eᵀ·a, Eᵀ·b + r×(Eᵀ·a)) with (a, b) = (ω, v) for a motion and the
/// transpose (Eᵀ·n + r×(Eᵀ·f), Eᵀ·f) with (n, f) for a force.
template <bool force>
inline Spatial to_root(const PluckerTransform& from_root, const Spatial& x) {
    const auto E = [&](int i, int j) { return static_cast<double>(from_root.rotation(i, j)); };
    const auto turn = [&](std::size_t at) {
        std::array<double, 3> out;
        for (int i = 0; i < 3; ++i) out[i] = E(0, i) * x[at] + E(1, i) * x[at + 1] + E(2, i) * x[at + 2];
        return out;
    };
    const std::array<double, 3> carried = turn(force ? 3 : 0);
    const std::array<double, 3> other = turn(force ? 0 : 3);
    const Eigen::Vector3f& r = from_root.translation;
    const auto moment = cross<double>(r[0], r[1], r[2], carried[0], carried[1], carried[2]);
    Spatial out;
    for (std::size_t k = 0; k < 3; ++k) {
        out[force ? 3 + k : k] = carried[k];
        out[force ? k : 3 + k] = other[k] + moment[k];
    }
    return out;
}

template <typename Vector>
Spatial widen(const Vector& x) {
    Spatial out;
    for (std::size_t k = 0; k < 6; ++k) out[k] = x[static_cast<int>(k)];
    return out;
}

void check_block(const model::articulation::Articulation& art, std::size_t num_links, std::size_t matrix_size) {
    if (art.link_start + art.num_link > num_links || art.link_start == 0) {
        throw IndexError(fmt::format("articulation links {}..{} out of range ({})", art.link_start,
                                     art.link_start + art.num_link, num_links));
    }
    const std::uint64_t n = art.num_dof;
    if (art.mass_matrix_offset > matrix_size || n * n > matrix_size - art.mass_matrix_offset) {
        throw IndexError(fmt::format("mass-matrix block {}..{} out of range ({})", art.mass_matrix_offset,
                                     art.mass_matrix_offset + n * n, matrix_size));
    }
}


Lanes load_lanes(const double* from) {
    Lanes lanes;
    std::memcpy(&lanes, from, sizeof lanes);
    return lanes;
}

/// Entries (row, c) and (c, row) of the n × n block for the DOFs c of `run`:
/// the pairing of `f` with each one's axis, `kLanes` DOFs at a time. Every
/// component row of `axes` is `stride` long, with room for a last full group.
inline void write_pairings(float* block, std::uint64_t n, const double* axes, std::uint64_t stride,
                           std::uint64_t row, const Spatial& f, DofRun run) {
    const std::uint64_t end = run.first + run.count;
    for (std::uint64_t c0 = run.first; c0 < end; c0 += kLanes) {
        Lanes value = f[0] * load_lanes(axes + c0);
        for (std::uint64_t k = 1; k < 6; ++k) value += f[k] * load_lanes(axes + k * stride + c0);
        alignas(sizeof(Lanes)) std::array<double, kLanes> values;
        std::memcpy(values.data(), &value, sizeof value);
        const std::uint64_t width = std::min(kLanes, end - c0);
        for (std::uint64_t i = 0; i < width; ++i) {
            const float entry = static_cast<float>(values[i]);
            block[row * n + c0 + i] = entry;
            block[(c0 + i) * n + row] = entry;
        }
    }
}

void check_bias_input(const LowPhyScene& scene, const BiasForceInput& bias) {
    const std::size_t num_links = scene.links.size();
    const data::kinematics::LinkKinematics& kin = bias.kinematics;
    if (kin.velocities.size() < num_links || kin.joint_velocities.size() < num_links ||
        bias.external_forces.size() < num_links) {
        throw IndexError(fmt::format("{} link velocities, {} joint velocities and {} external forces for {} links",
                                     kin.velocities.size(), kin.joint_velocities.size(), bias.external_forces.size(),
                                     num_links));
    }
    if (bias.dof_vel.size() < scene.num_dof_vel || bias.bias_force.size() < scene.num_dof_vel) {
        throw IndexError(fmt::format("{} DOF velocities and {} bias forces for {} DOFs", bias.dof_vel.size(),
                                     bias.bias_force.size(), scene.num_dof_vel));
    }
}

/// The velocity and acceleration of link `l` in its root frame, as
/// recursive Newton-Euler with zero joint accelerations gives them:
/// v = v_parent + S·q̇ and a = a_parent + v × S·q̇. A root link takes its own
/// frame's values from forward kinematics.
[[gnu::always_inline]] inline void bias_motion(const BiasForceInput& bias, ArticulationPass& s,
                                               std::uint64_t stride, const model::articulation::Articulation& art,
                                               std::uint64_t l, std::uint64_t parent) {
    const data::kinematics::LinkKinematics& kin = bias.kinematics;
    const std::uint64_t link = art.link_start + l;
    const DofRun dofs = s.joint_dofs[l];
    SpatialLanes s_qdot{};
    for (std::uint64_t d = dofs.first; d < dofs.first + dofs.count; ++d) {
        const double qdot = bias.dof_vel[art.dof_start + d];
        const auto axis = [&](std::uint64_t k) { return s.axes[k * stride + d]; };
        s_qdot[0] += Lanes{axis(0), axis(1), axis(2), 0.0} * qdot;
        s_qdot[1] += Lanes{axis(3), axis(4), axis(5), 0.0} * qdot;
    }
    if (parent == 0 && bias.roots_from_dof_vel) {
        // On the still world link: v = S·q̇ and v × S·q̇ = 0.
        s.velocities[l] = s_qdot;
        s.accelerations[l] = to_lanes(widen(kin.local_transforms[link].apply_motion(bias.base_acceleration)));
    } else if (parent == 0) {
        const MotionVector& v = kin.velocities[link];
        s.velocities[l] = to_lanes(widen(v));
        s.accelerations[l] = to_lanes(widen(kin.local_transforms[link].apply_motion(bias.base_acceleration) +
                                            cross_motion(v, kin.joint_velocities[link])));
    } else {
        const std::uint64_t p = parent - art.link_start;
        SpatialLanes v = s.velocities[p];
        add(v, s_qdot);
        s.velocities[l] = v;
        // v × m = (ω×ω′, ω×v′ + v×ω′).
        SpatialLanes a = s.accelerations[p];
        a[0] += cross(v[0], s_qdot[0]);
        a[1] += cross(v[0], s_qdot[1]) + cross(v[1], s_qdot[0]);
        s.accelerations[l] = a;
    }
}

/// Up to `kLanes` links at once, lane by lane: each one's inertia,
/// given in its own frame, expressed in its root frame (Xᵀ·I·X with
/// X = (E, r) from the root frame: with h′ = Eᵀ·h, the first moment is
/// h′ + m·r and the rotational inertia Eᵀ·Ī·E + m·(|r|²·1 − r·rᵀ) +
/// 2·(r·h′)·1 − h′·rᵀ − r·h′ᵀ), then, with velocities, its Newton-Euler force
/// I·a + v ×* I·v there.
struct LinkGroup {
    /// E column by column, r, and the inertia: Ī (xx, xy, xz, yy, yz, zz), m, h.
    std::array<Lanes, 9> e;
    std::array<Lanes, 3> r;
    std::array<Lanes, 10> inertia;
    /// Root-frame velocity and acceleration (angular, then linear).
    std::array<Lanes, 6> v;
    std::array<Lanes, 6> a;
    /// Out: the root-frame inertia, laid out as `inertia`, and the force.
    std::array<Lanes, 10> composite;
    std::array<Lanes, 6> force;

    void compose() {
        const auto E = [&](int i, int j) { return e[3 * j + i]; };
        const std::array<Lanes, 9> sym{inertia[0], inertia[1], inertia[2], inertia[1], inertia[3],
                                       inertia[4], inertia[2], inertia[4], inertia[5]};
        // B = Ī·E, then Eᵀ·B on and above the diagonal.
        std::array<Lanes, 9> b;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                b[3 * j + i] = sym[3 * i] * E(0, j) + (sym[3 * i + 1] * E(1, j) + sym[3 * i + 2] * E(2, j));
            }
        }
        const Lanes m = inertia[6];
        std::array<Lanes, 3> h;
        for (int i = 0; i < 3; ++i) h[i] = E(0, i) * inertia[7] + (E(1, i) * inertia[8] + E(2, i) * inertia[9]);
        const Lanes diagonal =
            m * (r[0] * r[0] + (r[1] * r[1] + r[2] * r[2])) + 2.0 * (r[0] * h[0] + (r[1] * h[1] + r[2] * h[2]));
        constexpr std::array<std::array<int, 2>, 6> kUpper{{{0, 0}, {0, 1}, {0, 2}, {1, 1}, {1, 2}, {2, 2}}};
        for (std::size_t k = 0; k < kUpper.size(); ++k) {
            const int i = kUpper[k][0], j = kUpper[k][1];
            const Lanes rotated = E(0, i) * b[3 * j] + (E(1, i) * b[3 * j + 1] + E(2, i) * b[3 * j + 2]);
            const Lanes shift = -(m * r[i] * r[j]) - h[i] * r[j] - r[i] * h[j];
            composite[k] = rotated + (i == j ? diagonal + shift : shift);
        }
        composite[6] = m;
        for (int i = 0; i < 3; ++i) composite[7 + i] = h[i] + m * r[i];
    }

    void newton_euler() {
        const std::array<Lanes, 6> ia = times(composite, a);
        const std::array<Lanes, 6> iv = times(composite, v);
        // v ×* f = (ω×n + v×f, ω×f).
        const auto wn = cross(v[0], v[1], v[2], iv[0], iv[1], iv[2]);
        const auto vf = cross(v[3], v[4], v[5], iv[3], iv[4], iv[5]);
        const auto wf = cross(v[0], v[1], v[2], iv[3], iv[4], iv[5]);
        for (int k = 0; k < 3; ++k) {
            force[k] = ia[k] + (wn[k] + vf[k]);
            force[3 + k] = ia[3 + k] + wf[k];
        }
    }
};

/// Links `l0` .. `l0 + count − 1`'s root-frame velocities and accelerations
/// into lane `i` of `g`.
void load_motion(const ArticulationPass& s, std::uint64_t l0, std::uint64_t count, LinkGroup& g) {
    for (std::uint64_t i = 0; i < count; ++i) {
        for (int k = 0; k < 6; ++k) {
            g.v[k][i] = component(s.velocities[l0 + i], std::size_t(k));
            g.a[k][i] = component(s.accelerations[l0 + i], std::size_t(k));
        }
    }
}

/// The links' own forces from `g`: f = I·a + v ×* I·v − f_ext, zero on a
/// virtual link.
[[gnu::always_inline]] inline void store_forces(const LowPhyScene& scene, const model::articulation::Articulation& art,
                                                const BiasForceInput& bias, ArticulationPass& s, const LinkGroup& g,
                                                std::uint64_t l0, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t l = l0 + i;
        const std::uint64_t link = art.link_start + l;
        SpatialLanes& f = s.forces[l];
        if (scene.links[link].is_virtual) {
            f = SpatialLanes{};
            continue;
        }
        f = {Lanes{g.force[0][i], g.force[1][i], g.force[2][i], 0.0}, Lanes{g.force[3][i], g.force[4][i], g.force[5][i], 0.0}};
        const ForceVector& external = bias.external_forces[link];
        if (external == ForceVector::zero()) continue;
        const SpatialLanes pushed = to_lanes(to_root<true>(s.from_root[l], widen(external)));
        f[0] -= pushed[0];
        f[1] -= pushed[1];
    }
}

/// The root-frame composites of links `l0` .. `l0 + count − 1` (their own
/// inertias until the children are summed in) and, when `bias` is given,
/// their own forces.
void compose_links(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                   const model::articulation::Articulation& art, const BiasForceInput* bias, ArticulationPass& s,
                   std::uint64_t l0, std::uint64_t count) {
    // Filled lane by lane below, not zeroed first: the inputs of a last
    // partial group are zeroed whole, one store per lane group, which costs
    // less than clearing the lanes past `count` one by one.
    LinkGroup g;
    if (count < kLanes) {
        const auto clear = [](auto& lanes) { lanes.fill(Lanes{}); };
        clear(g.e);
        clear(g.r);
        clear(g.inertia);
        clear(g.v);
        clear(g.a);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t l = l0 + i;
        const PluckerTransform& x = s.from_root[l];
        for (int k = 0; k < 9; ++k) g.e[k][i] = x.rotation.data()[k];
        for (int k = 0; k < 3; ++k) g.r[k][i] = x.translation[k];
        const RigidBodyInertia& inertia = inertias.inertias[art.link_start + l];
        for (int k = 0; k < 6; ++k) g.inertia[k][i] = inertia.rotational.values[k];
        g.inertia[6][i] = inertia.mass;
        for (int k = 0; k < 3; ++k) g.inertia[7 + k][i] = inertia.first_moment[k];
    }
    if (bias) load_motion(s, l0, count, g);
    g.compose();
    if (bias) g.newton_euler();
    for (std::uint64_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 10; ++k) s.composite[l0 + i][k] = g.composite[k][i];
    }
    if (bias) store_forces(scene, art, *bias, s, g, l0, count);
}

/// The links' own forces from their kept root-frame inertias, as
/// `compose_links` forms them.
void newton_euler_links(const LowPhyScene& scene, const model::articulation::Articulation& art,
                        const BiasForceInput& bias, ArticulationPass& s, std::uint64_t l0, std::uint64_t count) {
    LinkGroup g;
    if (count < kLanes) {
        const auto clear = [](auto& lanes) { lanes.fill(Lanes{}); };
        clear(g.composite);
        clear(g.v);
        clear(g.a);
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        for (std::size_t k = 0; k < 10; ++k) g.composite[k][i] = s.own[l0 + i][k];
    }
    load_motion(s, l0, count, g);
    g.newton_euler();
    store_forces(scene, art, bias, s, g, l0, count);
}

// Every composite inertia and motion axis is expressed in the frame of the
// link that roots its subtree (the one on the world link): composites then
// sum without a transform per level, and an entry coupling a DOF with an
// ancestor's DOF is one pairing, with no force carried up the tree. The bias
// forces, when asked for, are carried in the same frames.
void composite_pass(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                    const GeneralizedInertiaInput& input, const BiasForceInput* bias, PoseTerms* keep,
                    vorrik_utils::mem::ObjectPools& mems) {
    const std::size_t num_links = scene.links.size();
    if (inertias.inertias.size() < num_links || input.local_transforms.size() < num_links) {
        throw IndexError(fmt::format("{} link inertias and {} link transforms for {} links",
                                     inertias.inertias.size(), input.local_transforms.size(), num_links));
    }
    if (bias) check_bias_input(scene, *bias);
    auto scratch_guard = mems.take<ArticulationPass>();
    const auto& articulations = scene.articulations.articulations;
    if (keep) keep->articulations.resize(articulations.size());

    for (std::size_t a = 0; a < articulations.size(); ++a) {
        const model::articulation::Articulation& art = articulations[a];
        if (art.num_link == 0) continue;
        ArticulationPass& s = keep ? keep->articulations[a] : *scratch_guard;
        check_block(art, num_links, input.mass_matrix.size());
        const std::uint64_t n = art.num_dof;
        const std::uint64_t first = art.link_start;
        float* const block = input.mass_matrix.data() + art.mass_matrix_offset;
        s.from_root.resize(art.num_link);
        s.composite.resize(art.num_link);
        s.joint_dofs.resize(art.num_link);
        s.run_offsets.resize(art.num_link + 1);
        s.ancestor_runs.clear();
        const std::uint64_t stride = n + kLanes;
        s.axes.resize(6 * stride);
        if (bias) {
            s.velocities.resize(art.num_link);
            s.accelerations.resize(art.num_link);
            s.forces.resize(art.num_link);
        }

        // Parents before children: root-frame transforms, inertias, axes and
        // the ancestors' DOFs.
        for (std::uint64_t l = 0; l < art.num_link; ++l) {
            const std::uint64_t link = first + l;
            const std::uint64_t parent = forward_kinematics::link_parent(scene, link);
            // `link_parent` refuses a parent at or after the link.
            if (parent != 0 && parent < first) {
                throw IndexError(fmt::format("parent {} of link {} is outside its articulation's links {}..{}", parent,
                                             link, first, first + art.num_link));
            }
            const model::joint::LowJoint& joint = forward_kinematics::link_joint(scene, link);
            vorrik_utils::check::matrix_index(joint.dof_vel_index >= art.dof_start);
            const DofRun dofs{joint.dof_vel_index - art.dof_start, joint.num_dof()};
            vorrik_utils::check::matrix_index(dofs.first + dofs.count <= n);
            s.joint_dofs[l] = dofs;

            s.run_offsets[l] = s.ancestor_runs.size();
            if (parent == 0) {
                s.from_root[l] = PluckerTransform::identity();
            } else {
                const std::uint64_t p = parent - first;
                s.from_root[l] = input.local_transforms[link] * s.from_root[p];
                // The parent's joint DOFs, then the parent's own ancestor runs,
                // the first joined to them when they meet.
                s.ancestor_runs.push_back(s.joint_dofs[p]);
                for (std::size_t k = s.run_offsets[p]; k < s.run_offsets[p + 1]; ++k) {
                    const DofRun run = s.ancestor_runs[k];
                    DofRun& last = s.ancestor_runs.back();
                    if (k == s.run_offsets[p] && run.first + run.count == last.first) {
                        last = {run.first, run.count + last.count};
                    } else {
                        s.ancestor_runs.push_back(run);
                    }
                }
            }
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                const Spatial local = widen(rne::dof_motion_axis(scene, joint.dof_vel_index + a));
                const Spatial axis = parent == 0 ? local : to_root<false>(s.from_root[l], local);
                for (std::uint64_t k = 0; k < 6; ++k) s.axes[k * stride + dofs.first + a] = axis[k];
            }
            if (bias) bias_motion(*bias, s, stride, art, l, parent);
        }
        s.run_offsets[art.num_link] = s.ancestor_runs.size();
        for (std::uint64_t l = 0; l < art.num_link; l += kLanes) {
            compose_links(scene, inertias, art, bias, s, l, std::min(kLanes, art.num_link - l));
        }
        if (keep) s.own.assign(s.composite.begin(), s.composite.end());

        // Children before parents: each composite is whole when it is used.
        for (std::uint64_t l = art.num_link; l-- > 0;) {
            const std::uint64_t parent = *scene.links[first + l].parent;
            const Composite& composite = s.composite[l];
            if (parent != 0) add(s.composite[parent - first], composite);
            if (bias && parent != 0) add(s.forces[parent - first], s.forces[l]);
            const DofRun dofs = s.joint_dofs[l];
            for (std::uint64_t a = 0; a < dofs.count; ++a) {
                const std::uint64_t row = dofs.first + a;
                Spatial axis;
                for (std::uint64_t k = 0; k < 6; ++k) axis[k] = s.axes[k * stride + row];
                if (bias) bias->bias_force[art.dof_start + row] = static_cast<float>(dot(axis, s.forces[l]));
                if (bias && bias->roots_from_dof_vel) continue;
                const Spatial f = times(composite, axis);
                // Within the joint only from the diagonal on: each pair is
                // paired once, so the block is exactly symmetric.
                write_pairings(block, n, s.axes.data(), stride, row, f, {row, dofs.count - a});
                for (std::size_t k = s.run_offsets[l]; k < s.run_offsets[l + 1]; ++k) {
                    write_pairings(block, n, s.axes.data(), stride, row, f, s.ancestor_runs[k]);
                }
            }
        }
    }
}

/// The bias forces of one articulation from the terms a mass-matrix pass
/// kept in `s`: velocities parents before children, the links' own forces,
/// then each subtree's force paired with its DOFs' axes, as that pass forms
/// them.
void bias_pass_at_pose(const LowPhyScene& scene, const model::articulation::Articulation& art, ArticulationPass& s,
                       const BiasForceInput& bias) {
    vorrik_utils::check::that(s.own.size() == art.num_link && s.joint_dofs.size() == art.num_link,
                              "pose terms kept for the articulation");
    const std::uint64_t stride = art.num_dof + kLanes;
    s.velocities.resize(art.num_link);
    s.accelerations.resize(art.num_link);
    s.forces.resize(art.num_link);
    for (std::uint64_t l = 0; l < art.num_link; ++l) {
        bias_motion(bias, s, stride, art, l, forward_kinematics::link_parent(scene, art.link_start + l));
    }
    for (std::uint64_t l = 0; l < art.num_link; l += kLanes) {
        newton_euler_links(scene, art, bias, s, l, std::min(kLanes, art.num_link - l));
    }
    for (std::uint64_t l = art.num_link; l-- > 0;) {
        const std::uint64_t parent = *scene.links[art.link_start + l].parent;
        if (parent != 0) add(s.forces[parent - art.link_start], s.forces[l]);
        const DofRun dofs = s.joint_dofs[l];
        for (std::uint64_t a = 0; a < dofs.count; ++a) {
            const std::uint64_t row = dofs.first + a;
            Spatial axis;
            for (std::uint64_t k = 0; k < 6; ++k) axis[k] = s.axes[k * stride + row];
            bias.bias_force[art.dof_start + row] = static_cast<float>(dot(axis, s.forces[l]));
        }
    }
}

}  // namespace

void compute_generalized_inertia_matrix(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                        const GeneralizedInertiaInput& input, vorrik_utils::mem::ObjectPools& mems) {
    composite_pass(scene, inertias, input, nullptr, nullptr, mems);
}

void compute_inertia_matrix_and_bias_force(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                           const GeneralizedInertiaInput& input, const BiasForceInput& bias,
                                           vorrik_utils::mem::ObjectPools& mems) {
    composite_pass(scene, inertias, input, &bias, nullptr, mems);
}

void compute_inertia_matrix_and_bias_force(const LowPhyScene& scene, const model::link::LinkInertias& inertias,
                                           const GeneralizedInertiaInput& input, const BiasForceInput& bias,
                                           PoseTerms& pose, vorrik_utils::mem::ObjectPools& mems) {
    composite_pass(scene, inertias, input, &bias, &pose, mems);
}

void compute_bias_force_at_pose(const LowPhyScene& scene, PoseTerms& pose, const BiasForceInput& bias,
                                std::span<const std::uint8_t> selected) {
    check_bias_input(scene, bias);
    const auto& articulations = scene.articulations.articulations;
    vorrik_utils::check::eq(pose.articulations.size(), articulations.size());
    vorrik_utils::check::eq(selected.size(), articulations.size());
    for (std::size_t a = 0; a < articulations.size(); ++a) {
        if (selected[a] == 0 || articulations[a].num_link == 0) continue;
        bias_pass_at_pose(scene, articulations[a], pose.articulations[a], bias);
    }
}

}  // namespace rararerud_core::algorithm::inertia_matrix_method::composite_rigidbody_algrithm
