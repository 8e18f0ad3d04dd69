// One step of n equal boxes in one spot, every pair overlapping fully, so
// that contacts grow as n²: reports contacts, constraint rows, the heap bytes
// the step held at its peak beyond those held before it (its working set),
// bytes per contact and per row, the process's peak resident memory and the
// step's time. A pile past the step's working-set budget reports the step
// error instead, with the time, working set and peak resident memory it took
// to fail.
//
// usage: box_pile [n=100] [auto|sparse|dense] [pgs|newton]
// Run it under `ulimit -v`: a large n asks for gigabytes.

#include "support/allocation_counter.hpp"

#include "example_scenes/ground_contact.hpp"

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/low/data.hpp"
#include "rararerud_core/algorithm/impulse_method/backend.hpp"
#include "rararerud_core/data/pipeline_data.hpp"
#include "rararerud_core/pipeline/constraints/constraint_data.hpp"
#include "rararerud_core/sim/world.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;
namespace im = rc::algorithm::impulse_method;

/// `n` free boxes of 0.1 m half-size, all at one spot above the ground plane.
rc::model::Model box_pile(int n, std::uint8_t solver_type) {
    using Shape = rc::model::collider::Shape;
    example_scenes::LowPhySceneBuilder builder(2);
    example_scenes::ColliderSet colliders(builder, example_scenes::BodiesTouch::Each);
    colliders.add(0, Shape{Shape::InfinitePlane{}}, Eigen::Vector3f::Zero());
    for (int i = 0; i < n; ++i) {
        auto translation = example_scenes::joint_link(0, rc::model::joint::kTranslation, {0.0f, 0.0f, 1.0f},
                                                      Eigen::Vector3f::UnitZ(), std::nullopt);
        const std::uint64_t base = builder.add_link(translation);
        const std::uint64_t body = builder.add_link(example_scenes::ball(
            base, Eigen::Vector3f::Zero(),
            example_scenes::segment(1.0f, Eigen::Vector3f::Zero(), Eigen::Vector3f::Constant(0.0067f))));
        colliders.add(body, Shape{Shape::Cuboid{Eigen::Vector3f::Constant(0.1f)}}, Eigen::Vector3f::Zero());
    }
    auto options = example_scenes::scene_options();
    options.solver_type = solver_type;
    rc::model::Model model = example_scenes::make_model(std::move(builder), options);
    example_scenes::install_contacts(model, colliders);
    return model;
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 100;
    const im::SolverBackend backend = argc > 2 && std::strcmp(argv[2], "dense") == 0    ? im::SolverBackend::Dense
                                      : argc > 2 && std::strcmp(argv[2], "sparse") == 0 ? im::SolverBackend::Sparse
                                                                                        : im::SolverBackend::Automatic;
    const std::uint8_t solver_type = argc > 3 && std::strcmp(argv[3], "newton") == 0 ? 3 : 0;
    if (n < 2) {
        std::fprintf(stderr, "usage: box_pile [n>=2] [auto|sparse|dense] [pgs|newton]\n");
        return 2;
    }
    const rc::model::Model model = box_pile(n, solver_type);
    rc::sim::World world(model, rcol::builder::contact_step_graph());
    auto scratch = rc::data::PipelineData::take(vorrik_utils::mem::mem_pool(), model);
    const std::size_t before = bench::reset_peak_heap_bytes();
    const double resident_before = bench::peak_resident_mib();
    const auto start = std::chrono::steady_clock::now();
    try {
        world.step(*scratch, 0, backend);
    } catch (const std::exception& e) {
        std::printf("boxes %d: step failed after %.2f s, step working set %.1f MiB, peak resident %.1f MiB: %s\n", n,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    static_cast<double>(bench::peak_heap_bytes() - before) / 1048576.0, bench::peak_resident_mib(),
                    e.what());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t working = bench::peak_heap_bytes() - before;
    const std::size_t held = bench::live_heap_bytes() - before;
    const auto& contacts = world.state.components.get<rcol::low::data::ContactData>().set.active_contacts;
    const auto& system = scratch->entries.get<rc::pipeline::constraints::ConstraintData>().system;
    const std::size_t rows = system.lambda.size() + system.eq_lambda.size();
    std::printf(
        "boxes %d: contacts %zu, rows %zu, step working set %.1f MiB (%.0f bytes/contact, %.0f bytes/row), held "
        "after %.1f MiB, peak resident %.1f MiB (%.1f before the step), step %.3f s\n",
        n, contacts.size(), rows, static_cast<double>(working) / 1048576.0,
        contacts.empty() ? 0.0 : static_cast<double>(working) / static_cast<double>(contacts.size()),
        rows > 0 ? static_cast<double>(working) / static_cast<double>(rows) : 0.0,
        static_cast<double>(held) / 1048576.0, bench::peak_resident_mib(), resident_before, seconds);
    return 0;
}
