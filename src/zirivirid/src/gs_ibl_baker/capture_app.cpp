/*
 * Renders a Gaussian splat cloud into six square cube faces with one camera, writes them as PNG
 * files and then starts the bake. `build_capture_app` registers `setup`, which spawns the cloud
 * and the camera and fills `CaptureState`, and `drive_capture`, which advances a phase machine by
 * one step per update. For a face the phases run from warm-up through settling and screenshot to
 * waiting for the file, and `next_face` turns the camera for another round. `CaptureState` carries
 * the phase, counter, face index, failure text and written outputs between systems and observers.
 * `run_capture` runs the app, copies what it needs out of it, destroys it, and then bakes or
 * cleans up.
 */
#include <zirivirid/gs_ibl_baker/capture_app.hpp>

#include <zirivirid/gs_ibl_baker/run.hpp>

#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>
#include <render_platform/app/main_schedule.hpp>
#include <render_platform/app/observer.hpp>
#include <render_platform/app/visibility.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/projection.hpp>
#include <render_platform/render/screenshot.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <fmt/format.h>

#include <Eigen/Geometry>

#include <chrono>
#include <cstdio>
#include <numbers>

namespace zirivirid::gs_ibl_baker::imp {

namespace rp = render_platform::app;
namespace rr = render_platform::render;

namespace {

// At most 120 updates a second: at least a minute for the cloud to load, a
// second for each warm-up and ten for each face file.
constexpr std::uint32_t kSourceUpdates = 7200;
constexpr std::uint32_t kWarmUpUpdates = 120;
constexpr std::uint32_t kSettleUpdates = 24;
constexpr std::uint32_t kFileUpdates = 1200;
constexpr std::chrono::nanoseconds kUpdatePeriod(8'333'333);

// Indexed by the numeric value of `FaceIndex`, so the order here has to follow the order of that
// enum.
constexpr std::array<std::string_view, 6> kVariantNames{"PositiveX", "NegativeX", "PositiveY", "NegativeY", "PositiveZ", "NegativeZ"};

std::string camera_name(FaceIndex face) { return fmt::format("IBL Capture {}", kVariantNames[static_cast<std::size_t>(face)]); }

rr::Image face_target(std::uint32_t resolution) {
    rr::Image image = rr::Image::target(resolution, resolution);
    // Sets the fourth byte of each pixel (3, 7, 11 and so on), so the target starts fully opaque.
    for (std::size_t i = 3; i < image.data.size(); i += 4) image.data[i] = 255;
    // Adds the render attachment flag to the usages the image already has; the camera draws into
    // this image and the screenshot reads it.
    image.usage = image.usage | rr::TextureUsages::render_attachment;
    return image;
}

/// Saves the screenshot of a face to its file as RGB.
std::shared_ptr<rp::ObserverRunner> face_saver(std::filesystem::path path) {
    // The closure owns its path, so it stays valid after `drive_capture` has moved on to later
    // updates.
    return rp::observer("zirivirid::gs_ibl_baker::imp::save_face",
                        [path = std::move(path)](rp::Trigger<rr::ScreenshotCaptured> shot, rp::ResMut<CaptureState> state) {
                            const rr::Image& image = shot.event().image;
                            RgbImage rgb{image.width, image.height, {}};
                            rgb.bytes.reserve(std::size_t{image.width} * image.height * 3);
                            // Copies bytes i to i+2 and skips alpha: of eight source bytes, 0-2
                            // and 4-6 are kept. The `i + 3` bound ignores an incomplete last
                            // pixel.
                            for (std::size_t i = 0; i + 3 < image.data.size(); i += 4) {
                                rgb.bytes.insert(rgb.bytes.end(), image.data.begin() + static_cast<std::ptrdiff_t>(i),
                                                 image.data.begin() + static_cast<std::ptrdiff_t>(i + 3));
                            }
                            // A failed write leaves no decodable file; the wait for it reports it.
                            static_cast<void>(save_png(path, rgb, state->written));
                        });
}

/// All six faces are on disk: the application ends; the bake follows once
/// it is released (`run_capture`).
void finish(CaptureState& state, rp::EventWriter<rp::AppExit>& exit) {
    // `drive_capture` returns at once when `done` is set, so updates that still run before the
    // exit takes effect do no further work.
    state.done = true;
    exit.send(rp::AppExit::success());
}

/// After a face decoded: the bake after the last one, else the camera on the
/// next face.
void next_face(const Settings& settings, CaptureState& state, CaptureCameras& cameras, rp::EventWriter<rp::AppExit>& exit) {
    // With six faces, the index goes from 5 to 6 after the last one and the run finishes; no
    // camera is needed for that.
    ++state.face_index;
    if (state.face_index >= state.faces.size()) return finish(state, exit);
    if (!state.camera) return fail_capture("capture camera was not initialized", state, exit);
    auto camera = cameras.get(*state.camera);
    if (!camera) return fail_capture("capture camera entity no longer exists", state, exit);
    auto [transform, view, splats, name] = *camera;
    const FaceImage& face = state.faces[state.face_index];
    transform.write() = compute_transform(face.face, settings.center);
    view->target = rr::ImageTarget{face.image};
    // Has to be set again for each view: the warm-up phase ends as soon as this flag reads false,
    // so a leftover false would skip the wait for the new direction.
    splats->warmup = true;
    name->value = camera_name(face.face);
    // Set explicitly because `drive_capture` has already reset the stored phase to
    // `WaitingForSource` before calling here.
    state.phase = CapturePhase::WarmingUp;
    state.counter = 0;
}

}  // namespace

// Builds a right-handed orthonormal basis from the direction and up vector of a face. For a
// direction of -Z and an up of +Y, `right` is +X, `up` is +Y and the rotation is the identity. The
// two vectors of a face frame must not be parallel, or the cross product is zero and there is no
// rotation to derive.
rp::Transform compute_transform(FaceIndex face, const Eigen::Vector3f& center) {
    const FaceFrame& frame = face_frames()[static_cast<std::size_t>(face)];
    const Eigen::Vector3f forward = frame.direction.normalized();
    const Eigen::Vector3f right = forward.cross(frame.up).normalized();
    const Eigen::Vector3f up = right.cross(forward);
    // The camera looks along its -Z with +Y up.
    Eigen::Matrix3f basis;
    basis.col(0) = right;
    basis.col(1) = up;
    // The third column is the camera's +Z axis, hence the minus. It also keeps the determinant at
    // +1, which the conversion to a quaternion needs.
    basis.col(2) = -forward;
    rp::Transform transform = rp::Transform::from_translation(center);
    transform.rotation = Eigen::Quaternionf(basis).normalized();
    return transform;
}

// Ends the run with a reason: the text goes to stderr at once and into `state.failure`, from where
// `run_capture` returns it after the app is gone. Callers return straight after this call.
void fail_capture(std::string_view message, CaptureState& state, rp::EventWriter<rp::AppExit>& exit) {
    // A string view need not end in a NUL, so the length is passed along with the pointer.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    state.done = true;
    state.failure = std::string(message);
    exit.send(rp::AppExit::error(1));
}

// Prepares the output directory before spawning anything. If that fails, `source` and `camera`
// stay unset, and `done` keeps `drive_capture` from touching them.
void setup(rp::Commands commands, rp::Res<rp::AssetServer> server, rp::ResMut<rp::Assets<rr::Image>> images, rp::Res<Settings> settings,
           rp::ResMut<CaptureState> state, rp::EventWriter<rp::AppExit> exit) {
    if (auto failure = prepare_capture_directory(settings->out, state->written)) return fail_capture(*failure, state.write(), exit);
    // The load is not finished here; `drive_capture` polls its state through the handle kept in
    // `CaptureState`.
    rp::Handle<gsrender::PlanarGaussian3d> source = server->load<gsrender::PlanarGaussian3d>(rp::AssetPath(settings->ply));
    commands.spawn(gsrender::PlanarGaussian3dHandle{source}, gsrender::CloudSettings{}, rp::Transform{}, rp::GlobalTransform(),
                   rp::Visibility::Visible, rp::Name{"IBL source 3DGS"});
    std::vector<FaceImage> faces;
    for (std::size_t f = 0; f < 6; ++f) {
        const auto face = static_cast<FaceIndex>(f);
        faces.push_back({face_path(settings->out, face), images->add(face_target(settings->resolution)),
                         std::string(face_frames()[f].stem), face});
    }
    rr::Camera camera;
    // The camera starts on the first face, so the target, the transform and the name below must
    // all belong to `PositiveX`. This has to come before `faces` is moved into the state.
    camera.target = rr::ImageTarget{faces.front().image};
    rr::PerspectiveProjection perspective;
    // A quarter turn with an aspect ratio of 1 makes a view cover exactly one side of a cube, so
    // the six views meet at their edges without gap or overlap.
    perspective.fov = std::numbers::pi_v<float> / 2;
    perspective.aspect_ratio = 1.0f;
    perspective.near = settings->near;
    const rp::Entity capture =
        commands
            .spawn(rr::Camera3d{}, std::move(camera), rr::Projection{perspective}, compute_transform(FaceIndex::PositiveX, settings->center),
                   gsrender::GaussianCamera{true}, rp::Name{camera_name(FaceIndex::PositiveX)})
            .id();
    state->source = std::move(source);
    state->camera = capture;
    state->faces = std::move(faces);
}

// Runs one step of the capture per update and never blocks: a wait is a phase that stores itself
// again with a higher counter. Changing phase restarts the counter at 0, so each limit applies to
// one phase of one face.
void drive_capture(rp::Commands commands, rp::Res<rp::AssetServer> server, rp::Res<rp::Assets<gsrender::PlanarGaussian3d>> clouds,
                   rp::Res<Settings> settings, rp::ResMut<CaptureState> state, CaptureCameras cameras, rp::EventWriter<rp::AppExit> exit) {
    if (state->done) return;
    // A stop request (Ctrl+C from Python) ends the run at this update.
    try {
        vorrik_utils::check_interrupt();
    } catch (const vorrik_utils::Interrupted& stopped) {
        return fail_capture(stopped.what(), state.write(), exit);
    }
    CaptureState& s = state.write();
    // Takes the phase and counter out and leaves defaults behind. A path that continues the run
    // must therefore store both again, through `stay` or `next_face`; otherwise the next update
    // would start over at the source check.
    const CapturePhase phase = std::exchange(s.phase, CapturePhase::WaitingForSource);
    const std::uint32_t n = std::exchange(s.counter, 0);
    const auto stay = [&](CapturePhase next, std::uint32_t counter) {
        s.phase = next;
        s.counter = counter;
    };
    // Guards the `s.faces[s.face_index]` accesses below. The source phase is exempt because it
    // does not index the faces.
    if (phase != CapturePhase::WaitingForSource && s.face_index >= s.faces.size()) return finish(s, exit);
    switch (phase) {
        case CapturePhase::WaitingForSource: {
            // Without a handle the counter is kept as it is, so the time limit counts updates
            // spent on an actual load.
            if (!s.source) return stay(phase, n);
            const std::optional<rp::LoadState> load = server->get_load_state(*s.source);
            if (load && std::holds_alternative<rp::Loaded>(*load)) {
                const gsrender::PlanarGaussian3d* cloud = clouds->get(*s.source);
                // A cloud that loads but is empty would give six blank faces, so it ends the run
                // here.
                if (cloud != nullptr && cloud->size() == 0) {
                    return fail_capture(fmt::format("failed to load 3DGS asset {}: it holds no splat that can be drawn", settings->ply.string()), s,
                                        exit);
                }
                return stay(CapturePhase::WarmingUp, 0);
            }
            // A missing load state counts as still pending and runs into the time limit below.
            if (const auto* failed = load ? std::get_if<rp::Failed>(&*load) : nullptr) {
                return fail_capture(fmt::format("failed to load 3DGS asset {}: {}", settings->ply.string(), failed->error->what()), s, exit);
            }
            // A counter of 7199 is stored as 7200, and the next update without a result fails.
            if (n + 1 > kSourceUpdates) {
                return fail_capture(fmt::format("timed out waiting for 3DGS asset to load: {}", settings->ply.string()), s, exit);
            }
            return stay(phase, n + 1);
        }
        case CapturePhase::WarmingUp: {
            if (!s.camera) return fail_capture("capture camera was not initialized", s, exit);
            auto camera = cameras.get(*s.camera);
            if (!camera) return fail_capture("capture camera entity no longer exists", s, exit);
            const bool warming = std::get<2>(*camera).read().warmup;
            if (!warming) return stay(CapturePhase::Settling, 0);
            if (n + 1 > kWarmUpUpdates) return fail_capture("timed out waiting for Gaussian camera warmup", s, exit);
            return stay(phase, n + 1);
        }
        case CapturePhase::Settling:
            // Counters 0 to 22 stay and 23 moves on, so this phase takes 24 updates, about 0.2
            // seconds at the shortest.
            return n + 1 < kSettleUpdates ? stay(phase, n + 1) : stay(CapturePhase::Capturing, 0);
        case CapturePhase::Capturing: {
            const FaceImage& face = s.faces[s.face_index];
            // The observer is attached to this one screenshot, which ties the saved file to the
            // face whose path it holds.
            commands.spawn(rr::Screenshot::image(face.image)).observe(face_saver(face.path));
            return stay(CapturePhase::WaitingForFile, 0);
        }
        case CapturePhase::WaitingForFile: {
            const FaceImage& face = s.faces[s.face_index];
            std::string failure;
            // Decoding, rather than testing that the file exists, keeps a partly written PNG from
            // counting as finished. A failed attempt is not an error yet, so its text is dropped
            // and the next update tries again.
            if (decode_rgb(face.path, failure)) {
                std::printf("captured %s to %s\n", face.name.c_str(), face.path.string().c_str());
                std::fflush(stdout);
                return next_face(*settings, s, cameras, exit);
            }
            if (n + 1 > kFileUpdates) {
                return fail_capture(fmt::format("timed out waiting for decodable capture face {} at {}", face.name, face.path.string()), s, exit);
            }
            return stay(phase, n + 1);
        }
    }
}

std::unique_ptr<rp::App> build_capture_app(Settings settings) {
    auto app = std::make_unique<rp::App>();
    app->insert_resource(std::move(settings));
    app->insert_resource(CaptureState{});
    rp::PluginGroupBuilder defaults = rp::DefaultPlugins().build();
    rp::AssetPlugin assets;
    // The cloud is loaded by its absolute path.
    assets.unapproved_path_mode = rp::UnapprovedPathMode::Allow;
    // Has to happen before `finish` adds the group to the app.
    defaults.set(std::move(assets));
    defaults.finish(*app);
    app->add_plugins(rr::RenderPlugin(), rp::ScheduleRunnerPlugin::run_loop(kUpdatePeriod), gsrender::GaussianSplattingPlugin());
    app->add_systems(rp::Startup{}, rp::system("zirivirid::gs_ibl_baker::imp::setup", &setup));
    app->add_systems(rp::Update{}, rp::system("zirivirid::gs_ibl_baker::imp::drive_capture", &drive_capture));
    // A failure thrown inside a frame (the splat renderer refusing a view, a
    // stop request seen there) ends the run with its own text.
    app->add_observer(rp::observer("zirivirid::gs_ibl_baker::imp::record_panic", [](rp::Trigger<rp::PanicEvent> panic, rp::ResMut<CaptureState> state) {
        // The first failure wins, so a later panic does not replace the text that explains the end
        // of the run.
        if (state->failure) return;
        state.write().done = true;
        state.write().failure = panic.event().message;
        std::fprintf(stderr, "%s\n", panic.event().message.c_str());
        std::fflush(stderr);
    }));
    return app;
}

// Takes ownership of the app so that it can destroy it between capture and bake. Returns nothing
// on success and the failure text otherwise.
std::optional<std::string> run_capture(std::unique_ptr<rp::App> app) {
    const bool captured = app->run().is_success();
    // Settings, failure and outputs are copied because they live in the app's world; `state` is a
    // reference that dangles after `app.reset()`.
    const Settings settings = app->world().resource<Settings>();
    const CaptureState& state = app->world().resource<CaptureState>();
    const std::optional<std::string> failure = state.failure;
    RunOutputs written = state.written;
    // The sampler makes a Vulkan device of its own; with the capture's still
    // alive a process short of memory can fail inside the driver's device
    // creation instead of with an error.
    app.reset();
    if (!captured) {
        // The capture printed its reason already; an interrupted one leaves no face behind.
        std::string text = failure.value_or("the capture application failed");
        // A failed clean-up is appended to the capture's own reason instead of replacing it.
        if (auto left = remove_written_when_stopped(written, settings.debug)) text += fmt::format("; failed to clean intermediate outputs: {}", *left);
        return text;
    }
    return finish_capture(settings.out, settings.resolution, settings.debug, written, library_bake());
}

}  // namespace zirivirid::gs_ibl_baker::imp
