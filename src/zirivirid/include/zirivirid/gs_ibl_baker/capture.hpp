#pragma once

// What the baker does with six captured cube faces: the equirectangular
// panorama, the hand-off to the IBL bake and the clean-up. The clean-up
// removes only what this run wrote, as recorded while it wrote it.

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zirivirid::gs_ibl_baker::imp {

enum class FaceIndex : std::uint8_t { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

struct FaceFrame {
    std::string_view stem;
    Eigen::Vector3f direction;
    Eigen::Vector3f up;
    /// direction × up: the camera's screen right.
    Eigen::Vector3f right;
};

/// In `FaceIndex` order.
const std::array<FaceFrame, 6>& face_frames();

/// The face a direction falls on: the axis of the largest component, ties
/// going to X before Y before Z; positive for a component ≥ 0.
FaceIndex face_for(const Eigen::Vector3f& direction);

/// 8-bit RGB, rows top to bottom.
struct RgbImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> bytes;
};

/// 4R × 2R from the six faces in `FaceIndex` order: the top row looks along
/// +Z, the middle column along −Y.
RgbImage assemble_panorama(const std::array<RgbImage, 6>& faces, std::uint32_t resolution);

/// The files and directories one run wrote, in the order it wrote them.
struct RunOutputs {
    std::vector<std::filesystem::path> files;
    std::optional<std::filesystem::path> capture_directory;
};

/// Writes `image` as PNG, recording the file when this write created it;
/// the failure text, if any.
std::optional<std::string> save_png(const std::filesystem::path& path, const RgbImage& image, RunOutputs& written);

/// The file decoded as 8-bit RGB, or none with "failed to open {}: {}" in
/// `failure`.
std::optional<RgbImage> decode_rgb(const std::filesystem::path& path, std::string& failure);

/// None when `out` names a directory or nothing yet, else why it cannot be
/// the output directory: it is empty, or it names a file, a FIFO, a device
/// or a socket (naming the path).
std::optional<std::string> check_output_directory(const std::filesystem::path& out);

/// After a failure: when the thread's stop request is set and `debug` is
/// not, removes what the run wrote as the clean-up after success does (an
/// interrupted run leaves nothing of its own); the failure text, if any.
std::optional<std::string> remove_written_when_stopped(RunOutputs& written, bool debug);

/// Makes `out`/"capture" (recorded when this run made it) and removes stale
/// face files from it; the failure text, if any.
std::optional<std::string> prepare_capture_directory(const std::filesystem::path& out, RunOutputs& written);

/// The PNG path of a face: `out`/"capture"/stem".png".
std::filesystem::path face_path(const std::filesystem::path& out, FaceIndex face);

/// The two cube maps, diffuse then specular, or throws with the reason.
using Bake = std::function<std::pair<std::filesystem::path, std::filesystem::path>(const std::filesystem::path& panorama,
                                                                                 const std::filesystem::path& out_dir)>;

/// The bake of the IBL baker library with 1,024 samples.
Bake library_bake();

/// Panorama, bake and (without `debug`) clean-up, after an interrupted
/// failure too; prints progress to standard output and the failure to
/// standard error, and returns it.
std::optional<std::string> finish_capture(const std::filesystem::path& out, std::uint32_t resolution, bool debug, RunOutputs& written,
                                          const Bake& bake);

/// The test entry: the capture's work from six face images on, as if the
/// splat renderer had drawn them.
std::optional<std::string> bake_faces(const std::filesystem::path& out, const std::array<RgbImage, 6>& faces, bool debug, const Bake& bake);

}  // namespace zirivirid::gs_ibl_baker::imp
