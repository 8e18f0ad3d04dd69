#include "rararerud_core/pipeline/forward.hpp"

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/data/kinematics.hpp"
#include "rararerud_core/index_error.hpp"
#include "rararerud_core/pipeline/world_or_model.hpp"
#include "rararerud_core/query.hpp"

#include "vorrik_utils/check.hpp"

#include <array>

namespace rararerud_core::pipeline::forward {

using data::kinematics::DofKinematics;
using data::kinematics::GlobalTransforms;
using data::kinematics::LinkKinematics;
using model::scene::LowPhyScene;
using tarquen_math::spatial::spatial_vec::MotionVector;
using tarquen_math::spatial::transform::PluckerTransform;

void ForwardKinematic::run(graph::StepContext ctx) const {
    const LowPhyScene& scene = world_or_model<LowPhyScene>(ctx.state, ctx.model);
    LinkKinematics& links = query::query<LinkKinematics>(ctx.state.components);
    const DofKinematics& dofs = world_or_model<DofKinematics>(ctx.state, ctx.model);
    GlobalTransforms& globals = query::query<GlobalTransforms>(ctx.state.components);
    algorithm::forward_kinematics::forward_kinematics(scene, links, globals, dofs);
}

void ComputeDofWorldAxes::run(graph::StepContext ctx) const {
    const LowPhyScene& scene = ctx.model.components().get<LowPhyScene>();
    if (!ctx.state.components.contains<DofWorldAxes>()) ctx.state.components.insert(DofWorldAxes{});
    auto [globals, axes] = query::query<const GlobalTransforms, DofWorldAxes>(ctx.state.components);
    compute_world_dof_axes(scene, globals.transforms, axes.axes);
}

namespace {

/// DOF axes turned into world coordinates eight at a time, one DOF per
/// vector lane: (Eᵀ·ω, Eᵀ·v + r×(Eᵀ·ω)) with (E, r) the link's global
/// transform.
class AxisGroup {
public:
    static constexpr std::size_t kLanes = 8;

    explicit AxisGroup(std::vector<float>& axes) : axes_(axes) {}

    void add(std::uint64_t dof, const PluckerTransform& g, const float* local) {
        for (int k = 0; k < 9; ++k) e_[k][count_] = g.rotation.data()[k];
        for (int k = 0; k < 3; ++k) r_[k][count_] = g.translation[k];
        for (int k = 0; k < 6; ++k) s_[k][count_] = local[k];
        dofs_[count_++] = dof;
        if (count_ == kLanes) flush();
    }

    /// Writes the axes gathered so far. Every three-term sum is x + (y + z),
    /// as Eigen sums a 3-vector product, so that each lane rounds as the
    /// same DOF's Eigen arithmetic would.
    void flush() {
        const auto e = [&](int i, int j) { return e_[3 * j + i]; };
        std::array<Lanes, 6> world;
        for (int i = 0; i < 3; ++i) world[i] = e(0, i) * s_[0] + (e(1, i) * s_[1] + e(2, i) * s_[2]);
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3, k = (i + 2) % 3;
            const Lanes rotated = e(0, i) * s_[3] + (e(1, i) * s_[4] + e(2, i) * s_[5]);
            world[3 + i] = rotated + (r_[j] * world[k] - r_[k] * world[j]);
        }
        for (std::size_t lane = 0; lane < count_; ++lane) {
            for (int c = 0; c < 6; ++c) axes_[6 * dofs_[lane] + c] = world[c][lane];
        }
        count_ = 0;
    }

private:
    using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));
    std::vector<float>& axes_;
    std::array<Lanes, 9> e_{};
    std::array<Lanes, 3> r_{};
    std::array<Lanes, 6> s_{};
    std::array<std::uint64_t, kLanes> dofs_{};
    std::size_t count_ = 0;
};

}  // namespace

void compute_world_dof_axes(const LowPhyScene& scene, std::span<const PluckerTransform> global_transforms,
                            std::vector<float>& axes) {
    const std::size_t nv = scene.local_dof_axes.size() / 6;
    axes.resize(6 * nv);
    if (global_transforms.size() < scene.links.size()) {
        throw IndexError(fmt::format("{} global transforms for {} links", global_transforms.size(),
                                     scene.links.size()));
    }
    std::size_t written = 0;
    AxisGroup group(axes);
    for (std::size_t i = 1; i < scene.links.size(); ++i) {
        const model::joint::LowJoint& joint = algorithm::forward_kinematics::link_joint(scene, i);
        for (std::uint64_t d = joint.dof_vel_index; d < joint.dof_vel_index + joint.num_dof(); ++d) {
            if (d >= nv) throw IndexError(fmt::format("DOF {} out of range ({})", d, nv));
            group.add(d, global_transforms[i], &scene.local_dof_axes[6 * d]);
            ++written;
        }
    }
    group.flush();
    vorrik_utils::check::eq(written, nv);
}

}  // namespace rararerud_core::pipeline::forward
