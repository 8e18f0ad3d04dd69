// Building the joint limit and friction-loss rows of one world, and the
// Jacobian row of a point on the tip of a long chain.

#include "rararerud_core/algorithm/forward_kinematics.hpp"
#include "rararerud_core/data/low_data_builder.hpp"
#include "rararerud_core/model/options.hpp"
#include "rararerud_core/model/scene_builder.hpp"
#include "rararerud_core/pipeline/constraints/constraints.hpp"
#include "rararerud_core/pipeline/constraints/jacobi.hpp"
#include "rararerud_core/pipeline/constraints/joint/frictionloss.hpp"
#include "rararerud_core/pipeline/constraints/joint/limit.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/sim/build_model.hpp"

#include "allocation_counter.hpp"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

namespace rc = rararerud_core;
using tarquen_math::spatial::transform::PluckerTransform;

/// A chain of `n` hinges, each limited to [−0.5, 0.5] with a hard limit and
/// given a friction loss.
rc::model::Model chain(std::int64_t n) {
    rc::model::scene_builder::LowPhySceneBuilder b(2);
    // The chain starts at link 0, the world. Each added link's id then becomes the next one's
    // parent, so the last link added is the tip.
    std::uint64_t parent = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        rc::model::scene_builder::LowLinkDesc desc;
        desc.parent = parent;
        desc.joint_transform = PluckerTransform::from_pose(Eigen::Quaternionf::Identity(), {0.1f, 0.0f, 0.0f});
        // Alternating Z and Y hinge axes let the chain bend out of a single plane.
        desc.axis = i % 2 == 0 ? Eigen::Vector3f::UnitZ() : Eigen::Vector3f::UnitY();
        desc.inertia = tarquen_math::spatial::spatial_inertia::RigidBodyInertia{
            tarquen_math::spatial::symmetric::SymmetricMatrix3::from_matrix(Eigen::Matrix3f::Identity()), 1.0f,
            Eigen::Vector3f::Zero()};
        desc.limit_force.value = tarquen_scene_descriptor::force::ConstraintForceModel::Hard{0.0f, 0.2f};
        desc.limit_range = {-0.5f, 0.5f};
        desc.frictionloss = 0.1f;
        parent = b.add_link(desc);
    }
    rc::model::options::Options options;
    options.timestep = 0.01f;
    return rc::sim::build_model(std::move(b), options);
}

void BM_JointLimitAndFrictionRows(benchmark::State& state) {
    const rc::model::Model model = chain(state.range(0));
    rc::data::InstanceState world = rc::data::LowDataBuilder::build(model);
    auto& dofs = world.components.get_mut<rc::data::kinematics::DofKinematics>();
    // Even joints sit at 0.7, which is 0.2 past their upper limit of 0.5, and odd ones at 0, well
    // inside the range. With 8 hinges, joints 0, 2, 4 and 6 violate their limit, so the limit
    // builder meets both cases.
    for (std::size_t d = 0; d < dofs.pos.size(); ++d) dofs.pos[d] = d % 2 == 0 ? 0.7f : 0.0f;
    rc::pipeline::constraints::buffer::GenericConstraintBuffer<rc::pipeline::constraints::buffer::UnilateralForceParams>
        rows;
    // Both builders write into the one buffer, so it is reset first; otherwise rows would pile up
    // from call to call. The world is never stepped, so each call sees the same positions and does
    // the same work.
    const auto step = [&] {
        rows.reset(dofs.vel.size());
        rc::pipeline::constraints::joint::frictionloss::build_friction_rows(model, world, rows, 0.01f);
        rc::pipeline::constraints::joint::limit::build_limit_rows(model, world, rows, 0.01f);
    };
    // An untimed first call lets the buffer grow to its working size before the timing starts.
    step();
    for (auto _ : state) {
        step();
        benchmark::DoNotOptimize(rows.num_rows());
    }
    bench::report_allocations(state, step);
}
// Each chain is eight times as long as the one before, which shows how the cost grows with the
// number of joints.
BENCHMARK(BM_JointLimitAndFrictionRows)->Arg(8)->Arg(64)->Arg(512);

void BM_LinkPairLinearJacobian(benchmark::State& state) {
    const rc::model::Model model = chain(state.range(0));
    const auto& scene = model.components().get<rc::model::scene::LowPhyScene>();
    // Bends each joint a little, so that the world axes differ along the chain instead of staying
    // at their rest directions.
    std::vector<float> pos(scene.num_dof_pos, 0.1f);
    auto transforms =
        rc::algorithm::forward_kinematics::get_link_transforms_from_dofpos(scene, pos, vorrik_utils::mem::mem_pool());
    rc::pipeline::forward::DofWorldAxes axes;
    // Needs the link transforms from above, and the Jacobian below reads the axes it fills. All of
    // this is setup: only the row write is timed.
    rc::pipeline::forward::compute_world_dof_axes(scene, *transforms, axes.axes);
    rc::model::scene::LinkTraversalPath tip;
    // Links were added from root to tip, so the last index is the chain's end and its path passes
    // through all the hinges, the longest path this model has.
    tip.rebuild_from(scene, scene.links.size() - 1, false);
    // Left empty: the pair's other side is the fixed world, with no joints to contribute.
    const rc::model::scene::LinkTraversalPath world_path;
    const rc::pipeline::constraints::jacobi::LinkPairLinearConstraintJacobi jacobian{
        scene, world_path, tip, axes, Eigen::Vector3f::Zero(), {0.3f, 0.2f, 0.1f}, Eigen::Vector3f::UnitZ()};
    // One entry per velocity degree of freedom, allocated once so that the timed write only fills
    // existing memory.
    std::vector<float> row(scene.num_dof_vel, 0.0f);
    const auto write = [&] { jacobian.write_to_slice(row); };
    for (auto _ : state) {
        write();
        benchmark::DoNotOptimize(row.data());
    }
    bench::report_allocations(state, write);
}
BENCHMARK(BM_LinkPairLinearJacobian)->Arg(8)->Arg(64)->Arg(512);

}  // namespace

BENCHMARK_MAIN();
