// The viewer's frame at 1280 x 720 on an X server of the benchmark's own,
// with the control-suite humanoid under its gradient sky, with the system
// camera's skybox, a distance fog and a light probe around the robot on
// against off. Blocks of the two kinds alternate in one run, since the
// shared machine's load drifts; the medians of the blocks and their
// difference are reported. Target: the three together at most 10 % of the
// frame.
//
//   sky_fog_frame_bench [--frames F]   (F frames per block, 6 blocks of each kind)

#include "windowed_bench.hpp"

#include "test_support/environment_cubes.hpp"

#include <vorrik_viewer/viewer/launch.hpp>
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/ui/viewer_layout.hpp>
#include <zirivirid/world_ext/app_world_helper.hpp>

#include <rararerud/loader.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera_settings.hpp>
#include <render_platform/render/image.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using Clock = std::chrono::steady_clock;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const bench::WindowedBench run(argc, argv);
    const int frames = run.frames;
    constexpr int kBlocks = 6;

    vorrik_viewer::viewer::ViewerLaunchOptions options;
    options.play = true;
    options.model = rararerud::loader::load_mjcf_str(read_file(RARARERUD_MJCF_DATA_DIR "/humanoid_resting.xml"));
    zirivirid::app::AppSettings settings = vorrik_viewer::viewer::viewer_settings(options, zirivirid::ui::interactive_viewer_layout());
    settings.continuous_update = true;
    std::unique_ptr<rp::App> app =
        zirivirid::app::ZiriviRid(std::move(settings), std::make_unique<vorrik_viewer::viewer::ViewerApp>(std::nullopt, std::move(options.model), true))
            .build();
    app->finish();
    rp::World& world = app->world();
    for (int i = 0; i < 100 && world.resource<vorrik_viewer::viewer::ViewerLoadingOverlay>().visible; ++i) app->update();
    for (int i = 0; i < 20; ++i) app->update();
    const std::optional<rp::Entity> camera = zirivirid::world_ext::AppWorldHelper(world).get_system_camera_entity();
    const rr::Skybox* spawned = camera ? world.get<rr::Skybox>(*camera) : nullptr;
    if (spawned == nullptr) {
        fmt::print(stderr, "sky_fog_frame_bench: the system camera has no skybox\n");
        return 1;
    }
    const rr::Skybox sky = *spawned;
    rr::DistanceFog fog;
    fog.color = {0.6f, 0.65f, 0.7f, 1.0f};
    fog.falloff = rr::FogLinear{2.0f, 12.0f};
    const rr::EnvironmentMapLight probe_maps = rr::testing::environment_light(
        world.resource_mut<rp::Assets<rr::Image>>().bypass_change_detection(), rr::testing::constant_cube({0.3f, 0.25f, 0.2f}),
        rr::testing::constant_cube({0.3f, 0.25f, 0.2f}), 1000.0f);
    rp::Transform probe_cube = rp::Transform::from_xyz(0.0f, 0.0f, 1.0f);
    probe_cube.scale = Eigen::Vector3f::Constant(4.0f);
    std::optional<rp::Entity> probe;

    std::vector<double> on, off;
    for (int block = 0; block < 2 * kBlocks; ++block) {
        const bool drawn = block % 2 == 0;
        if (drawn) {
            world.insert(*camera, sky, fog);
            probe = world.spawn(rr::LightProbe{}, probe_maps, probe_cube);
        } else {
            world.remove<rr::Skybox>(*camera);
            world.remove<rr::DistanceFog>(*camera);
            if (probe) world.despawn(*probe);
        }
        // Pipelines of the new kind are built here, outside the measure.
        for (int i = 0; i < 3; ++i) app->update();
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < frames; ++i) app->update();
        (drawn ? on : off).push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count() / frames);
    }
    const double with = median(on), without = median(off);
    fmt::print("viewer frame 1280 x 720, MJCF humanoid under its sky, {} blocks of {} frames each way:\n", kBlocks, frames);
    fmt::print("  sky, fog and probe off {:.2f} ms, on {:.2f} ms: the three {:.2f} ms, {:.1f} % of the frame (min {:.2f}, max {:.2f} ms on)\n",
               without, with, with - without, 100.0 * (with - without) / with, *std::min_element(on.begin(), on.end()),
               *std::max_element(on.begin(), on.end()));
    return 0;
}
