#pragma once

// The baker's headless application. `setup` loads the cloud and makes the
// six face images and one capture camera; `drive_capture` points the camera
// at each face in turn, waits for the splat renderer to ready it, saves a
// screenshot of the face and waits until the file decodes; after the sixth
// face `finish_capture` assembles the panorama and bakes it. A failure is
// printed to standard error and ends the application with the error exit.
// The splat renderer readies the camera (clears its `warmup`) the frame
// after it drew the face's sorted splats.

#include <zirivirid/gs_ibl_baker/capture.hpp>
#include <zirivirid/gsrender/renderer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/commands.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/hierarchy.hpp>
#include <render_platform/app/query.hpp>
#include <render_platform/app/system_param.hpp>
#include <render_platform/app/transform.hpp>
#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <Eigen/Core>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

/// A resource, fixed for the run.
struct Settings {
    /// Canonical.
    std::filesystem::path ply;
    std::filesystem::path out;
    Eigen::Vector3f center = Eigen::Vector3f::Zero();
    std::uint32_t resolution = 512;
    float near = 0.01f;
    /// Not used by the camera: its perspective has no far plane.
    float far = 1000.0f;
    bool debug = false;
};

enum class CapturePhase : std::uint8_t { WaitingForSource, WarmingUp, Settling, Capturing, WaitingForFile };

struct FaceImage {
    std::filesystem::path path;
    render_platform::app::Handle<render_platform::render::Image> image;
    std::string name;
    FaceIndex face = FaceIndex::PositiveX;
};

/// A resource: the capture's progress across updates.
struct CaptureState {
    /// In `FaceIndex` order.
    std::vector<FaceImage> faces;
    CapturePhase phase = CapturePhase::WaitingForSource;
    /// Updates spent in `phase`.
    std::uint32_t counter = 0;
    std::optional<render_platform::app::Handle<gsrender::PlanarGaussian3d>> source;
    std::optional<render_platform::app::Entity> camera;
    std::size_t face_index = 0;
    /// From then on `drive_capture` does nothing.
    bool done = false;
    /// The text of the failure that ended the run.
    std::optional<std::string> failure;
    RunOutputs written;
};

/// At `center`, looking along the face's direction, the camera's up as close
/// to the face's up vector as the direction allows.
render_platform::app::Transform compute_transform(FaceIndex face, const Eigen::Vector3f& center);

/// Prints `message` to standard error, sets done and sends the error exit.
void fail_capture(std::string_view message, CaptureState& state, render_platform::app::EventWriter<render_platform::app::AppExit>& exit);

void setup(render_platform::app::Commands commands, render_platform::app::Res<render_platform::app::AssetServer> server,
           render_platform::app::ResMut<render_platform::app::Assets<render_platform::render::Image>> images,
           render_platform::app::Res<Settings> settings, render_platform::app::ResMut<CaptureState> state,
           render_platform::app::EventWriter<render_platform::app::AppExit> exit);

using CaptureCameras = render_platform::app::Query<render_platform::app::Transform, render_platform::render::Camera,
                                                   gsrender::GaussianCamera, render_platform::app::Name>;

void drive_capture(render_platform::app::Commands commands, render_platform::app::Res<render_platform::app::AssetServer> server,
                   render_platform::app::Res<render_platform::app::Assets<gsrender::PlanarGaussian3d>> clouds,
                   render_platform::app::Res<Settings> settings, render_platform::app::ResMut<CaptureState> state,
                   CaptureCameras cameras,
                   render_platform::app::EventWriter<render_platform::app::AppExit> exit);

/// The application of one run: headless, the cloud loadable by its absolute
/// path, at most 120 updates a second, the splat renderer, `setup` and
/// `drive_capture`.
std::unique_ptr<render_platform::app::App> build_capture_app(Settings settings);

/// Runs `app` (built by `build_capture_app`, perhaps adjusted), releases it
/// with its Vulkan device, and only then bakes the six faces it captured;
/// none on success, else the failure text.
std::optional<std::string> run_capture(std::unique_ptr<render_platform::app::App> app);

}  // namespace zirivirid::gs_ibl_baker::imp
