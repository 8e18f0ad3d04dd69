/*
 * Turns six cube-face images into one panorama, hands it to a bake function that writes the light
 * maps, and then tidies up. bake_faces prepares the capture directory, saves the faces and calls
 * finish_capture, which reads them back from disk. RunOutputs is the shared record of what the run
 * created, and clean_up works from it, so a path must be recorded where it is made. Failures
 * travel as text in an optional; an empty one means success.
 */
#include <zirivirid/gs_ibl_baker/capture.hpp>

#include <render_toolkit/io/texture/decode.hpp>
#include <render_platform/gpu/png.hpp>
#include <vorrik_ibl_baker/bake.hpp>
#include <vorrik_utils/interrupt.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <numbers>
#include <system_error>

namespace zirivirid::gs_ibl_baker::imp {
namespace {

namespace fs = std::filesystem;
namespace texture = render_toolkit::io::texture;

// The names looked for around the bake, to learn which of them the run itself created.
constexpr std::array<std::string_view, 4> kBakeFiles{"specular.ktx2", "diffuse.ktx2", "specular_brdf_lut.png", "diffuse_brdf_lut.png"};
// The results proper: clean_up passes over these names even when they are recorded.
constexpr std::array<std::string_view, 2> kKept{"specular.ktx2", "diffuse.ktx2"};

bool exists_no_follow(const fs::path& path) {
    std::error_code ignored;
    // Looks at the link itself, so a dangling link counts as existing. So does a path whose status
    // cannot be read, since its type is then none, not not_found.
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

bool stop_requested() {
    try {
        vorrik_utils::check_interrupt();
    } catch (const vorrik_utils::Interrupted&) {
        return true;
    }
    return false;
}

std::string_view file_kind(fs::file_type type) {
    switch (type) {
        case fs::file_type::regular:
            return "a file";
        case fs::file_type::fifo:
            return "a FIFO";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "something other than a directory";
    }
}

/// Removes what the run created and nothing else: a recorded path that is
/// now a symbolic link loses the link, never its target; the capture
/// directory goes only when this run made it and only once it is empty.
std::optional<std::string> clean_up(RunOutputs& written) {
    for (const fs::path& file : written.files) {
        if (std::find(kKept.begin(), kKept.end(), file.filename().string()) != kKept.end()) continue;
        std::error_code error;
        // A recorded file that is already gone is no error: remove then returns false and leaves
        // the code clear.
        fs::remove(file, error);
        if (error) return fmt::format("failed to remove {}: {}", file.string(), error.message());
    }
    if (written.capture_directory) {
        const fs::path& directory = *written.capture_directory;
        std::error_code error;
        // The emptiness test runs only for a real directory, not for a link to one. The recorded
        // files go first, since they may be what fills it.
        if (fs::symlink_status(directory, error).type() == fs::file_type::directory && fs::is_empty(directory, error)) {
            fs::remove(directory, error);
        }
        if (error) return fmt::format("failed to remove {}: {}", directory.string(), error.message());
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> save_png(const fs::path& path, const RgbImage& image, RunOutputs& written) {
    render_platform::gpu::ImageData data;
    data.width = image.width;
    data.height = image.height;
    data.format = render_platform::gpu::Format::rgba8_unorm;
    data.bytes.reserve(std::size_t{image.width} * image.height * 4);
    // Each RGB triple gains an opaque alpha byte, so two pixels grow from 6 bytes to 8.
    for (std::size_t i = 0; i < image.bytes.size(); i += 3) {
        for (std::size_t c = 0; c < 3; ++c) data.bytes.push_back(static_cast<std::byte>(image.bytes[i + c]));
        data.bytes.push_back(std::byte{255});
    }
    // Must be asked before the write, after which the path exists in any case. A file that was
    // there before is overwritten but not recorded, so clean_up leaves it in place.
    const bool created = !exists_no_follow(path);
    if (auto error = render_platform::gpu::write_png(path, data)) return fmt::format("failed to save {}: {}", path.string(), error->what());
    if (created) written.files.push_back(path);
    return std::nullopt;
}

std::optional<RgbImage> decode_rgb(const fs::path& path, std::string& failure) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    try {
        // A file that could not be opened has failed without reaching its end, and is reported
        // here instead of as undecodable image data. The throw lands in the catch below.
        if (!file && !file.eof()) throw texture::TextureError(std::error_code(errno, std::generic_category()).message());
        const texture::DynamicImage image = texture::dyn_image_from_buffer(bytes, std::nullopt);
        const std::vector<std::uint8_t> rgba = texture::to_rgba8(image);
        RgbImage out{image.width, image.height, {}};
        out.bytes.reserve(rgba.size() / 4 * 3);
        // Copies three bytes of every four, which drops the alpha.
        for (std::size_t i = 0; i < rgba.size(); i += 4) out.bytes.insert(out.bytes.end(), rgba.begin() + i, rgba.begin() + i + 3);
        return out;
    } catch (const std::exception& error) {
        failure = fmt::format("failed to open {}: {}", path.string(), error.what());
        return std::nullopt;
    }
}

const std::array<FaceFrame, 6>& face_frames() {
    // The order must match FaceIndex and the arithmetic in face_for: x, y, z, positive before
    // negative. In each row the third vector is the cross product of the first two.
    static const std::array<FaceFrame, 6> frames{{
        {"pos_x", {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
        {"neg_x", {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {"pos_y", {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {"neg_y", {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
        {"pos_z", {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"neg_z", {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    }};
    return frames;
}

// Picks the axis with the largest absolute component; on a tie x wins over y, and y over z. For
// (0.2, -0.9, 0.3) the axis is 1 and the sign negative, so the index is 2 * 1 + 1 = 3, which is
// neg_y.
FaceIndex face_for(const Eigen::Vector3f& d) {
    const Eigen::Vector3f a = d.cwiseAbs();
    int axis = 2;
    if (a.x() >= a.y() && a.x() >= a.z()) {
        axis = 0;
    } else if (a.y() >= a.z()) {
        axis = 1;
    }
    return static_cast<FaceIndex>(2 * axis + (d[axis] >= 0 ? 0 : 1));
}

RgbImage assemble_panorama(const std::array<RgbImage, 6>& faces, std::uint32_t resolution) {
    // A face covers a quarter turn, so the full circle takes four face widths and the half circle
    // from top to bottom takes two.
    RgbImage out{4 * resolution, 2 * resolution, {}};
    out.bytes.resize(std::size_t{out.width} * out.height * 3);
    const float w_total = static_cast<float>(out.width), h_total = static_cast<float>(out.height);
    constexpr float pi = std::numbers::pi_v<float>;
    for (std::uint32_t r = 0; r < out.height; ++r) {
        // The half samples pixel centres, so no row falls exactly on a pole. With two rows, row 0
        // gives -pi/4 + pi/2 = pi/4, above the horizon.
        const float theta = (static_cast<float>(r) + 0.5f) / h_total * -pi + pi / 2;
        for (std::uint32_t c = 0; c < out.width; ++c) {
            const float phi = (static_cast<float>(c) + 0.5f) / w_total * 2 * pi - pi;
            // A unit vector with z up. The middle column, phi near 0, looks along -y, and phi =
            // pi/2 looks along +x.
            const Eigen::Vector3f d(std::sin(phi) * std::cos(theta), -std::cos(phi) * std::cos(theta), std::sin(theta));
            const auto face = static_cast<std::size_t>(face_for(d));
            const FaceFrame& frame = face_frames()[face];
            const RgbImage& image = faces[face];
            // Dividing by this projects the ray onto the face's plane at distance 1, so s and t
            // run from -1 to 1. It cannot be zero, because face_for chose the largest component of
            // a unit vector.
            const float along = std::abs(d.dot(frame.direction));
            const float s = d.dot(frame.right) / along, t = d.dot(frame.up) / along;
            const float max_x = static_cast<float>(image.width - 1), max_y = static_cast<float>(image.height - 1);
            // Maps s from -1..1 to 0..max_x and cuts off the fraction: on a face 512 wide, s = 0
            // gives 255.5 and so column 255. The clamp catches rounding just past an edge. For y,
            // t is negated because rows run downwards.
            const auto x = static_cast<std::size_t>(std::clamp((s + 1) * 0.5f * max_x, 0.0f, max_x));
            const auto y = static_cast<std::size_t>(std::clamp((1 - t) * 0.5f * max_y, 0.0f, max_y));
            const std::uint8_t* pixel = &image.bytes[(y * image.width + x) * 3];
            std::copy(pixel, pixel + 3, &out.bytes[(std::size_t{r} * out.width + c) * 3]);
        }
    }
    return out;
}

fs::path face_path(const fs::path& out, FaceIndex face) {
    // Saving, reading back and removing stale faces all go through this path, so they agree on the
    // names.
    return out / "capture" / (std::string(face_frames()[static_cast<std::size_t>(face)].stem) + ".png");
}

std::optional<std::string> check_output_directory(const fs::path& out) {
    if (out.empty()) return std::string("--out is empty: it must name the output directory");
    std::error_code error;
    // Follows links, so a link to a directory is accepted.
    const fs::file_status status = fs::status(out, error);
    // Tested before the error code, which may also be set for a missing path. A missing directory
    // is fine, as prepare_capture_directory creates it.
    if (status.type() == fs::file_type::not_found) return std::nullopt;
    if (error) return fmt::format("--out {} cannot be used: {}", vorrik_utils::path::display(out), error.message());
    if (status.type() == fs::file_type::directory) return std::nullopt;
    return fmt::format("--out {} is not a directory: it is {}", vorrik_utils::path::display(out), file_kind(status.type()));
}

std::optional<std::string> prepare_capture_directory(const fs::path& out, RunOutputs& written) {
    const fs::path directory = out / "capture";
    // Has to be read before create_directories, which also succeeds on an existing directory and
    // would hide who made it.
    const bool existed = exists_no_follow(directory);
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return fmt::format("failed to create capture directory {}: {}", vorrik_utils::path::display(directory), error.message());
    if (!existed) written.capture_directory = directory;
    for (std::size_t f = 0; f < 6; ++f) {
        const fs::path face = face_path(out, static_cast<FaceIndex>(f));
        // Old faces go first, so save_png finds the paths free and records the new files as this
        // run's own. An old link is removed as a link, not written through.
        if (exists_no_follow(face) && !fs::remove(face, error)) {
            return fmt::format("failed to remove stale capture face {}: {}", vorrik_utils::path::display(face), error.message());
        }
    }
    return std::nullopt;
}

std::optional<std::string> remove_written_when_stopped(RunOutputs& written, bool debug) {
    // In debug mode the files stay even after an interrupt, and the interrupt is not checked here.
    if (debug || !stop_requested()) return std::nullopt;
    return clean_up(written);
}

Bake library_bake() {
    return [](const fs::path& panorama, const fs::path& out_dir) {
        const vorrik_ibl_baker::BakedMaps maps = vorrik_ibl_baker::bake_map_strict(panorama, out_dir, 1024);
        // The order is diffuse, then specular; finish_capture prints the pair in that order.
        return std::pair{maps.diffuse, maps.specular};
    };
}

std::optional<std::string> finish_capture(const fs::path& out, std::uint32_t resolution, bool debug, RunOutputs& written, const Bake& bake) {
    // An interrupted run leaves none of the files it wrote; another failure leaves them to be looked at.
    const auto fail = [&](std::string text) {
        // A failed clean-up is appended to the first message instead of replacing it, so the
        // original cause stays visible.
        if (auto failure = remove_written_when_stopped(written, debug)) {
            text += fmt::format("; failed to clean intermediate outputs: {}", *failure);
        }
        std::fprintf(stderr, "%s\n", text.c_str());
        return std::optional<std::string>(std::move(text));
    };
    std::array<RgbImage, 6> faces;
    for (std::size_t f = 0; f < 6; ++f) {
        std::string failure;
        std::optional<RgbImage> face = decode_rgb(face_path(out, static_cast<FaceIndex>(f)), failure);
        if (!face) return fail(fmt::format("failed to write environment panorama: {}", failure));
        // Stored by FaceIndex value, the index with which assemble_panorama looks faces up.
        faces[f] = std::move(*face);
    }
    std::error_code error;
    const fs::path out_dir = fs::absolute(out, error);
    if (error) return fail(fmt::format("failed to write environment panorama: failed to resolve output directory: {}", error.message()));
    const fs::path panorama = out_dir / "environment.png";
    if (auto failure = save_png(panorama, assemble_panorama(faces, resolution), written)) {
        return fail(fmt::format("failed to write environment panorama: {}", *failure));
    }

    // Taken before the bake: a name that is absent now and present afterwards was made by this run
    // and is recorded. A file that was already there is not recorded, even if the bake rewrites
    // it.
    std::vector<fs::path> fresh;
    for (const std::string_view name : kBakeFiles) {
        if (!exists_no_follow(out_dir / name)) fresh.push_back(out_dir / name);
    }
    std::pair<fs::path, fs::path> maps;
    try {
        maps = bake(panorama, out_dir);
    } catch (const std::exception& failure) {
        return fail(fmt::format("bake stage failed: {}", failure.what()));
    }
    for (const fs::path& file : fresh) {
        if (exists_no_follow(file)) written.files.push_back(file);
    }
    std::printf("bake complete: %s and %s\n", maps.first.string().c_str(), maps.second.string().c_str());
    std::fflush(stdout);
    if (debug) return std::nullopt;
    // After a good run this removes the recorded faces, panorama and lookup tables, then the
    // capture directory if the run made it and it is empty. The specular and diffuse maps remain.
    if (auto failure = clean_up(written)) return fail(fmt::format("failed to clean intermediate outputs: {}", *failure));
    return std::nullopt;
}

std::optional<std::string> bake_faces(const fs::path& out, const std::array<RgbImage, 6>& faces, bool debug, const Bake& bake) {
    RunOutputs written;
    if (auto failure = prepare_capture_directory(out, written)) return failure;
    for (std::size_t f = 0; f < 6; ++f) {
        if (auto failure = save_png(face_path(out, static_cast<FaceIndex>(f)), faces[f], written)) return failure;
    }
    // The first face's width sets the panorama's size: 512 gives 2048 by 1024.
    return finish_capture(out, faces[0].width, debug, written, bake);
}

}  // namespace zirivirid::gs_ibl_baker::imp
