// The viewer's frame at 1280 x 720 on an X server of the benchmark's own,
// with the MJCF humanoid playing: milliseconds per frame, split into the
// simulation's tick, the visual sync and the rest of the frame from the
// last schedule on (drawing and presentation). No target beyond the
// window frame's rate; the step's share depends on the frame's own length,
// as the tick steps as much simulated time as the frame took. The model
// gets one directional light, which casts cascaded shadows as a file's
// light does; blocks of frames with its shadows on and off alternate in
// the run (target: shadows add at most 30 % to the frame).
//
//   viewer_frame_bench [--frames F]

#include "windowed_bench.hpp"

#include <vorrik_viewer/viewer/launch.hpp>
#include <vorrik_viewer/viewer/viewer_app.hpp>

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/ui/viewer_layout.hpp>
#include <zirivirid/update/schedules.hpp>

#include <rararerud/loader.hpp>
#include <render_platform/render/light.hpp>
#include <render_platform/app/app.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/schedule.hpp>
#include <render_platform/app/system.hpp>
#include <render_platform/app/system_param.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

namespace rp = render_platform::app;
using Clock = std::chrono::steady_clock;

/// A resource: when the measured parts of the current frame began, and the
/// seconds they took over the measured frames.
struct Stamps {
    Clock::time_point step_start, sync_start, render_start;
    double step = 0, sync = 0;
};

double since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Stamps around the tick and the sync in `MultibodyUpdate`, and one at the start of `Last`.
void add_stamps(rp::App& app) {
    app.init_resource<Stamps>();
    const auto stamp = [](Clock::time_point Stamps::*at) { return [at](rp::ResMut<Stamps> stamps) { (*stamps).*at = Clock::now(); }; };
    const auto add = [](double Stamps::*total, Clock::time_point Stamps::*start) {
        return [total, start](rp::ResMut<Stamps> stamps) { (*stamps).*total += since((*stamps).*start); };
    };
    app.add_systems(zirivirid::update::MultibodyUpdate{},
                    rp::system("bench::step_start", stamp(&Stamps::step_start)).before("zirivirid::update::on_scene_update"));
    app.add_systems(zirivirid::update::MultibodyUpdate{}, rp::system("bench::step_end", add(&Stamps::step, &Stamps::step_start))
                                                            .after("zirivirid::update::on_scene_update")
                                                            .before("zirivirid::update::sys_handle_joint_changes"));
    app.add_systems(zirivirid::update::MultibodyUpdate{}, rp::system("bench::sync_start", stamp(&Stamps::sync_start))
                                                            .after("zirivirid::update::sys_handle_joint_changes")
                                                            .before("zirivirid::update::sys_sync_visuals"));
    app.add_systems(zirivirid::update::MultibodyUpdate{},
                    rp::system("bench::sync_end", add(&Stamps::sync, &Stamps::sync_start)).after("zirivirid::update::sys_sync_visuals"));
    app.add_systems(rp::Last{}, rp::system("bench::render_start", stamp(&Stamps::render_start)));
}

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
    const bench::WindowedBench run(argc, argv);
    const int frames = run.frames;

    vorrik_viewer::viewer::ViewerLaunchOptions options;
    options.play = true;
    std::string humanoid = read_file(MJCF_FIXTURES "/humanoid.xml");
    humanoid.insert(humanoid.find("<worldbody>") + 11, R"(<light name="sun" directional="true" pos="0 0 5" dir="0.4 0.3 -1"/>)");
    options.model = rararerud::loader::load_mjcf_str(humanoid);
    zirivirid::app::AppSettings settings =
        vorrik_viewer::viewer::viewer_settings(options, zirivirid::ui::interactive_viewer_layout());
    settings.continuous_update = true;
    std::unique_ptr<rp::App> app =
        zirivirid::app::ZiriviRid(std::move(settings), std::make_unique<vorrik_viewer::viewer::ViewerApp>(
                                                           std::nullopt, std::move(options.model), true))
            .build();
    add_stamps(*app);
    app->finish();
    // The spawn, then frames to warm up.
    for (int i = 0; i < 100 && app->world().resource<vorrik_viewer::viewer::ViewerLoadingOverlay>().visible; ++i) app->update();
    for (int i = 0; i < 20; ++i) app->update();

    // Four blocks, shadows on, off, on, off.
    const auto set_shadows = [&](bool on) {
        for (auto light : app->world().query<render_platform::render::DirectionalLight, rp::With<render_platform::render::CascadeShadowConfig>>()) {
            light.write().shadows_enabled = on;
        }
    };
    struct Totals {
        double total = 0, step = 0, sync = 0, render = 0;
        int frames = 0;
    } totals[2];
    const int block = std::max(frames / 4, 1);
    for (int b = 0; b < 4; ++b) {
        const bool on = b % 2 == 0;
        set_shadows(on);
        app->update();
        Stamps& stamps = app->world().resource_mut<Stamps>().bypass_change_detection();
        stamps.step = stamps.sync = 0;
        Totals& t = totals[on ? 1 : 0];
        const Clock::time_point start = Clock::now();
        for (int i = 0; i < block; ++i) {
            app->update();
            t.render += since(app->world().resource<Stamps>().render_start);
        }
        t.total += since(start);
        t.step += app->world().resource<Stamps>().step;
        t.sync += app->world().resource<Stamps>().sync;
        t.frames += block;
    }
    for (const bool on : {true, false}) {
        const Totals& t = totals[on ? 1 : 0];
        const double ms = 1000.0 / t.frames;
        fmt::print("viewer frame 1280 x 720, MJCF humanoid playing, shadows {}, {} frames: {:.2f} ms a frame ({:.1f} frames/s)\n", on ? "on" : "off",
                   t.frames, t.total * ms, t.frames / t.total);
        fmt::print("  step {:.2f} ms, sync {:.2f} ms, render (last schedule on) {:.2f} ms, rest of the frame {:.2f} ms\n", t.step * ms, t.sync * ms,
                   t.render * ms, (t.total - t.step - t.sync - t.render) * ms);
    }
    fmt::print("shadows add {:.1f} % to the frame\n", 100.0 * (totals[1].total / totals[1].frames / (totals[0].total / totals[0].frames) - 1.0));
    return 0;
}
