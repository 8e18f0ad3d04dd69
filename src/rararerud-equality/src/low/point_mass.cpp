/*
 * Computes the joint-space forces acting on a scene's links, and the inverse mass and bias
 * acceleration that a small block of constraint rows sees. The first part sums link forces from
 * the leaves towards the root and projects them onto the DOF axes. The second solves the rows and
 * the bias force against each touched articulation's LᵀL factor, then forms products of the
 * half-solved results. Both work in caller-owned scratch buffers, so results held there last only
 * until the next use.
 */
#include "point_mass.hpp"

#include <vorrik_utils/check.hpp>

#include <algorithm>
#include <variant>

namespace rararerud_equality::low::constraint {

namespace check = vorrik_utils::check;

// Returns bias plus correction minus the load of gravity and applied forces along each DOF axis.
// The span views scratch.joint_forces, so another call with the same scratch overwrites it.
std::span<const float> velocity_product_forces(const BiasForceParts& parts, VelocityProductScratch& scratch) {
    using tarquen_math::spatial::spatial_vec::ForceVector;
    const auto& scene = parts.scene;
    const std::size_t num_links = scene.links.size();
    // The loops below index these arrays without bounds checks, so the sizes are settled here.
    // Longer arrays are accepted and their tails ignored.
    check::that(parts.inertias.inertias.size() >= num_links && parts.transforms.transforms.size() >= num_links &&
                    parts.external_forces.size() >= num_links,
                "one inertia, transform and applied force per link");
    check::that(parts.bias.size() >= scene.num_dof_vel && parts.dof_axes.size() >= 6 * scene.num_dof_vel &&
                    scene.dof_to_link.size() >= scene.num_dof_vel,
                "one bias force, axis and link per DOF");
    check::that(parts.half_step_correction.empty() || parts.half_step_correction.size() >= scene.num_dof_vel,
                "no correction or one per DOF");
    // Gravity enters the bias force as an upward acceleration of the world,
    // the same for every body: I·(0, a) = (h × a, m·a) with h the body's
    // first moment about the world origin.
    const Eigen::Vector3f up = -parts.gravity;
    scratch.subtree.assign(num_links, ForceVector::zero());
    // Children must be finished before their parent reads the sum, which needs every parent to
    // have a lower index than its children. With three links this visits 2, then 1; link 0 is
    // skipped and its sum stays zero.
    for (std::size_t link = num_links; link-- > 1;) {
        ForceVector& f = scratch.subtree[link];
        // A virtual link adds no weight or applied force of its own but still passes its
        // children's sum upwards.
        if (!scene.links[link].is_virtual) {
            const auto& inertia = parts.inertias.inertias[link];
            const auto& x = parts.transforms.transforms[link];
            // The link-frame first moment is turned into world axes and shifted to the world
            // origin. Mass 2, first moment (1, 0, 0), no rotation and translation (0, 0, 3) give
            // (1, 0, 6).
            const Eigen::Vector3f h = x.rotation.transpose() * inertia.first_moment + inertia.mass * x.translation;
            f += ForceVector{h.cross(up), inertia.mass * up};
            const ForceVector& applied = parts.external_forces[link];
            if (!(applied == ForceVector::zero())) f -= x.transpose_apply_force(applied);
        }
        const std::optional<std::uint64_t> parent = scene.links[link].parent;
        if (parent && *parent != 0) check::at(scratch.subtree, *parent) += f;
    }
    scratch.joint_forces.resize(scene.num_dof_vel);
    for (std::size_t dof = 0; dof < scene.num_dof_vel; ++dof) {
        const ForceVector& f = check::at(scratch.subtree, scene.dof_to_link[dof]);
        const float* axis = parts.dof_axes.data() + 6 * dof;
        float load = 0.0f;
        for (int k = 0; k < 6; ++k) load += axis[k] * f[k];
        const float correction = parts.half_step_correction.empty() ? 0.0f : parts.half_step_correction[dof];
        // For a mass of 2 on a vertical slide with gravity -9.81, load is 19.62, so with no bias
        // or correction the joint force is -19.62, pulling down. Applied forces were subtracted
        // from the sum, so they come out here with a plus sign.
        scratch.joint_forces[dof] = parts.bias[dof] + correction - load;
    }
    return scratch.joint_forces;
}

PointMass::PointMass(const rararerud_core::model::scene::LowPhyScene& scene,
                     rararerud_core::algorithm::ArticulationFactors& factors, std::span<const float> bias,
                     PointMassScratch& scratch)
    : scene_(scene), factors_(factors), bias_(bias), scratch_(scratch) {
    const auto& articulations = scene.articulations.articulations;
    // Clearing the flags makes factor() solve the new bias again; half_bias may still hold values
    // from an earlier one.
    scratch_.biased.assign(articulations.size(), 0);
    std::uint64_t widest = 0;
    for (const auto& art : articulations) widest = std::max(widest, art.num_dof);
    // Room for the widest articulation at the larger stride of eight: 7 DOFs need 56 floats. The
    // buffer only grows, so block() can use it without resizing.
    if (scratch_.rows.size() < 8 * widest) scratch_.rows.resize(8 * widest);
    if (scratch_.half_bias.size() < bias.size()) scratch_.half_bias.resize(bias.size());
}

// Fetches an articulation's factor and, on first success, stores L⁻ᵀ times its part of the bias in
// half_bias. A null factor leaves the flag unset, so a later call can still do the solve.
const algebra_sparse::LtlFactorization* PointMass::factor(std::uint64_t articulation) {
    const algebra_sparse::LtlFactorization* ltl = factors_.factor(articulation);
    if (ltl != nullptr && scratch_.biased[articulation] == 0) {
        scratch_.biased[articulation] = 1;
        const auto& art = scene_.articulations.articulations[articulation];
        const std::size_t n = art.num_dof;
        check::that(art.dof_start + n <= bias_.size(), "one bias force per DOF");
        const std::span<float> half(scratch_.half_bias.data() + art.dof_start, n);
        std::copy_n(bias_.data() + art.dof_start, n, half.data());
        ltl->solve_transposed_in_place(half);
    }
    return ltl;
}

// Expects N entries per DOF in row order, with the DOFs grouped by articulation in ascending
// order. Each DOF must appear once, because entries are assigned rather than added. An empty
// gather yields zero blocks; a missing factor gives nullopt and drops the partial sums.
template <int N>
std::optional<RowBlock<N>> PointMass::block(const RowScratch& gathered) {
    static_assert(N <= 8, "the scratch holds eight rows");
    constexpr auto rows_per_dof = static_cast<std::size_t>(N);
    // Each DOF's entries padded to four or eight, a vector register's share.
    constexpr std::size_t stride = N <= 4 ? 4 : 8;
    using Column = Eigen::Matrix<float, N, 1>;
    RowBlock<N> out{Eigen::Matrix<float, N, N>::Zero(), Column::Zero()};
    const std::size_t dofs = gathered.size() / rows_per_dof;
    const auto& table = scene_.articulations.link_to_articulation;
    for (std::size_t first = 0; first < dofs;) {
        const std::uint64_t articulation = check::at(table, check::at(scene_.dof_to_link, gathered[rows_per_dof * first].first));
        const auto& art = scene_.articulations.articulations.at(articulation);
        std::size_t last = first;
        while (last < dofs && gathered[rows_per_dof * last].first < art.dof_start + art.num_dof) ++last;
        const algebra_sparse::LtlFactorization* ltl = factor(articulation);
        if (ltl == nullptr) return std::nullopt;
        const std::size_t n = art.num_dof;
        // Row r's entry for local DOF i at stride·i + r: a DOF's entries are
        // solved together.
        const std::span<float> y(scratch_.rows.data(), stride * n);
        // Rows of the previous articulation or call are still in the buffer; DOFs without entries
        // and the padding lanes must be zero before the solve.
        std::fill(y.begin(), y.end(), 0.0f);
        for (std::size_t k = rows_per_dof * first; k < rows_per_dof * last; ++k) {
            // With N = 3, entry 7 is row 1 of the third gathered DOF. If that is DOF 8 in an
            // articulation starting at 6, it goes to 4·2 + 1 = 9.
            y[stride * (gathered[k].first - art.dof_start) + k % rows_per_dof] = gathered[k].second;
        }
        // J M⁻¹ Jᵀ = Y Yᵀ with Y = J L⁻¹, a row of Y being L⁻ᵀ of a row of J;
        // it stays on the rows' DOFs, whose paths hold all their ancestors.
        ltl->solve_transposed_interleaved_in_place(y, stride);
        // J M⁻¹ c = Y (L⁻ᵀ c).
        const float* half = scratch_.half_bias.data() + art.dof_start;
        // Only gathered DOFs are summed, so ancestors must be listed even where their entries are
        // zero, since the solve can fill them in. For one DOF of mass 4, L is 2: a row entry of 1
        // becomes 0.5 and a bias of 8 becomes 4, giving inverse mass 0.25 and bias acceleration 2.
        for (std::size_t k = first; k < last; ++k) {
            const std::size_t at = gathered[rows_per_dof * k].first - art.dof_start;
            const Column column = Eigen::Map<const Column>(y.data() + stride * at);
            out.inverse_mass.noalias() += column * column.transpose();
            out.bias_acceleration += column * half[at];
        }
        first = last;
    }
    return out;
}

// The template body lives in this source file, so other sources can link only against the sizes
// instantiated here. Three rows use a stride of four, six rows a stride of eight.
template std::optional<PointBlock> PointMass::block<3>(const RowScratch& gathered);
template std::optional<WeldBlock> PointMass::block<6>(const RowScratch& gathered);

}  // namespace rararerud_equality::low::constraint
