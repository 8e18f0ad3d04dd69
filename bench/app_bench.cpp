// The application layer's per-frame costs: transform propagation over a
// batch of worlds with a tenth of the transforms changed each frame, and the
// overhead of running many empty systems. Both run on one thread; the
// allocation counters say whether a warmed-up frame allocates.

#include <render_platform/app/app.hpp>
#include <render_platform/app/transform.hpp>

#include <allocation_counter.hpp>

#include <cstddef>
#include <vector>

namespace {

namespace rp = render_platform::app;

constexpr std::size_t kWorlds = 1024;
constexpr std::size_t kEntitiesPerWorld = 40;

/// Each world: a root with 39 children, all with rotations and scales.
struct Batch {
    Batch() : schedule(rp::PostUpdate{}) {
        schedule.add_systems(rp::system("render_platform::app::propagate_transforms", rp::propagate_transforms));
        for (std::size_t w = 0; w < kWorlds; ++w) {
            const rp::Entity root = world.spawn(rp::Transform::from_xyz(static_cast<float>(w), 0, 0)
                                                    .with_rotation(Eigen::Quaternionf(Eigen::AngleAxisf(0.1f * w, Eigen::Vector3f::UnitZ()))));
            entities.push_back(root);
            for (std::size_t c = 1; c < kEntitiesPerWorld; ++c) {
                entities.push_back(world.spawn(rp::Transform::from_xyz(0, static_cast<float>(c), 0).with_scale({1, 2, 1}), rp::Parent(root)));
            }
        }
        frame();
    }

    /// Moves every tenth entity, starting at a different one each frame, as
    /// a simulation writing link poses would.
    void change_a_tenth() {
        for (std::size_t i = offset % 10; i < entities.size(); i += 10) {
            world.get_mut<rp::Transform>(entities[i])->translation.z() += 0.001f;
        }
        ++offset;
    }

    void frame() {
        schedule.run(world);
        world.clear_trackers();
    }

    rp::World world;
    rp::Schedule schedule;
    std::vector<rp::Entity> entities;
    std::size_t offset = 0;
};

void BM_TransformPropagationTenthChanged(benchmark::State& state) {
    Batch batch;
    for (int warm = 0; warm < 10; ++warm) {
        batch.change_a_tenth();
        batch.frame();
    }
    for (auto _ : state) {
        state.PauseTiming();
        batch.change_a_tenth();
        state.ResumeTiming();
        batch.frame();
    }
    batch.change_a_tenth();
    bench::report_allocations(state, [&] { batch.frame(); });
    state.counters["entities"] = static_cast<double>(batch.entities.size());
}
BENCHMARK(BM_TransformPropagationTenthChanged)->Unit(benchmark::kMicrosecond);

/// The fixed cost of a frame in which nothing moved.
void BM_TransformPropagationNothingChanged(benchmark::State& state) {
    Batch batch;
    batch.frame();
    for (auto _ : state) batch.frame();
    bench::report_allocations(state, [&] { batch.frame(); });
}
BENCHMARK(BM_TransformPropagationNothingChanged)->Unit(benchmark::kMicrosecond);

/// A schedule of 200 systems that do nothing.
void BM_TwoHundredEmptySystems(benchmark::State& state) {
    rp::World world;
    rp::Schedule schedule(rp::Update{});
    for (int i = 0; i < 200; ++i) schedule.add_systems(rp::system("empty", [] {}));
    schedule.run(world);
    for (auto _ : state) schedule.run(world);
    bench::report_allocations(state, [&] { schedule.run(world); });
}
BENCHMARK(BM_TwoHundredEmptySystems)->Unit(benchmark::kMicrosecond);

/// A whole frame of an application whose only work is 200 empty systems
/// with parameters (a resource and a query each).
void BM_FrameWithTwoHundredEmptySystems(benchmark::State& state) {
    struct Unused {};
    rp::App app;
    app.init_resource<Unused>();
    for (int i = 0; i < 200; ++i) {
        app.add_systems(rp::Update{}, rp::system("empty", [](rp::Res<Unused>, rp::Query<const Unused>) {}));
    }
    app.update();
    for (auto _ : state) app.update();
    bench::report_allocations(state, [&] { app.update(); });
}
BENCHMARK(BM_FrameWithTwoHundredEmptySystems)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
