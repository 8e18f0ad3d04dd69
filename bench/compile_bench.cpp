// Compile steps of a 30-link tree with three geometries per link (sphere,
// capsule, box), on one thread: the inertia of every link, and the apparent
// model (which computes those inertias too).

#include "allocation_counter.hpp"

#include <rararerud_hl/compile/linktree/apparent.hpp>
#include <rararerud_hl/model/inertial.hpp>

#include <benchmark/benchmark.h>

namespace {

namespace tsd = tarquen_scene_descriptor;
using tsd::multibody::geom::ShapeType;

constexpr int kLinks = 30;

tsd::multibody::geom::Geometry geometry(ShapeType shape, std::array<float, 3> size, const Eigen::Vector3f& at) {
    tsd::multibody::geom::Geometry out;
    out.shape = shape;
    out.size = size;
    out.position = at;
    // Tilted 0.3 rad about a diagonal axis, so that a geometry's principal axes don't line up with
    // the link's and its inertia has to be rotated.
    out.orientation = Eigen::Quaternionf(Eigen::AngleAxisf(0.3f, Eigen::Vector3f(1, 1, 0).normalized()));
    return out;
}

// The index goes into both the link's and the joint's name, so callers must pass a different one
// for each link to keep names distinct.
tsd::multibody::Link limb(int index) {
    tsd::multibody::Link link;
    link.name = "link" + std::to_string(index);
    link.local_translation = Eigen::Vector3f(0, 0, 0.3f);
    tsd::multibody::Joint joint;
    joint.name = "joint" + std::to_string(index);
    joint.axis = Eigen::Vector3f::UnitY();
    link.joints.push_back(joint);
    link.geoms = {geometry(ShapeType::Sphere, {0.05f, 0, 0}, {0, 0, 0}),
                  geometry(ShapeType::Capsule, {0.04f, 0.1f, 0}, {0, 0, 0.15f}),
                  geometry(ShapeType::Box, {0.03f, 0.05f, 0.02f}, {0.05f, 0, 0.1f})};
    return link;
}

// Three chains of ten links under one base link.
tsd::World thirty_link_world() {
    tsd::multibody::Body body;
    body.link = limb(0);
    // The base moves by the free joint set below, so the hinge that `limb` gave it is dropped.
    body.link.joints.clear();
    int index = 1;
    for (int chain = 0; chain < 3; ++chain) {
        // `tip` points into nested `children` vectors. Adding the base's next child may move the
        // earlier chains, but by then `tip` has restarted at the base, so no stale pointer is
        // followed.
        tsd::multibody::Link* tip = &body.link;
        // The first chain adds 9 links because the base counts as its tenth: 1 + 9 + 10 + 10 = 30.
        // Each new link becomes the parent of the next.
        for (int k = 0; k < (chain == 0 ? 9 : 10); ++k) tip = &tip->children.emplace_back(limb(index++));
    }
    body.free = tsd::multibody::FreeJoint{"root", 0.0f, 0.0f};
    tsd::World world;
    world.hierarchy.bodies.push_back(body);
    return world;
}

void BM_LinkInertias(benchmark::State& state) {
    const tsd::World world = thirty_link_world();
    // The pointers lead into `world`, which must stay alive and unchanged while they are used.
    const std::vector<const tsd::multibody::Link*> links = world.hierarchy.bodies[0].link.iter_links();
    // Empty, as the tree has only primitive shapes and no mesh to look up.
    const rararerud_hl::asset::MeshModelSet meshes;
    auto once = [&] {
        for (const tsd::multibody::Link* link : links) {
            benchmark::DoNotOptimize(rararerud_hl::model::inertial::compute_inertial_attrs(link->inertial, link->geoms,
                                                                                            2, meshes));
        }
    };
    for (auto _ : state) once();
    state.counters["links"] = static_cast<double>(links.size());
    // Runs after the timed loop, so one-time allocations of the first calls are already done and
    // the count shows a repeated call.
    bench::report_allocations(state, once);
}

void BM_ApparentModel(benchmark::State& state) {
    const tsd::World world = thirty_link_world();
    rararerud_core::model::Model model = rararerud_core::model::Model::make_default();
    model.add_module(rararerud_hl::asset::MeshModelSet{});
    rararerud_hl::pipeline::PipelineBuilder pipelines;
    // Built once outside the timed loop: each iteration repeats the apparent model step on the
    // same context and world.
    const rararerud_hl::tsd2model::BuildContext context{{}, model, pipelines, world};
    auto once = [&] {
        benchmark::DoNotOptimize(rararerud_hl::compile::linktree::apparent::build_apparent_model(context));
    };
    for (auto _ : state) once();
    bench::report_allocations(state, once);
}

}  // namespace

BENCHMARK(BM_LinkInertias)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ApparentModel)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
