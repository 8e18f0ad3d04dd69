/*
 * Formats the convex parts of one source as OBJ or ASCII STL text and puts that text on disk.
 * persist_file_parts picks the file and the path to report from the target, creates the directory,
 * lets part_file_text build the whole text in memory and hands it to write_replacing. Formatting
 * is thus finished before anything at the destination is touched.
 */
#include "rararerud_coacd/bake/persister.hpp"

#include <vorrik_utils/format.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <Eigen/Dense>
#include <fmt/format.h>

#include <cerrno>
#include <cmath>
#include <fstream>
#include <unistd.h>

namespace rararerud_coacd::bake {

namespace {

namespace vf = vorrik_utils::format;

PersistError io_error(const std::filesystem::path& path, const std::error_code& error) {
    return {PersistError::Kind::Io, fmt::format("IO error at {}: {} (os error {})", vorrik_utils::path::display(path),
                                                error.message(), error.value())};
}

// The first part carries no number: a mesh "chair" yields "chair_convex", "chair_convex_1",
// "chair_convex_2".
std::string part_name(const std::string& mesh, std::size_t index) {
    return index == 0 ? fmt::format("{}_convex", mesh) : fmt::format("{}_convex_{}", mesh, index);
}

std::string triple(double x, double y, double z) {
    return fmt::format("{} {} {}", vf::display_f64(x), vf::display_f64(y), vf::display_f64(z));
}

void append_obj(std::string& text, const std::vector<NamedParts>& meshes) {
    // OBJ numbers vertices from 1 across the whole file, while the triangles of a part count from
    // 0 within that part. With 8 vertices already written, index 0 of the next part becomes 9.
    std::size_t written = 0;
    for (const auto& [mesh, parts] : meshes) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string name = part_name(mesh, i);
            text += fmt::format("o {}\ng {}\n", name, name);
            for (const auto& v : parts[i].vertices) text += "v " + triple(v[0], v[1], v[2]) + "\n";
            for (const auto& t : parts[i].triangles) {
                text += fmt::format("f {} {} {}\n", written + t[0] + 1, written + t[1] + 1, written + t[2] + 1);
            }
            // Raised only after the faces are written, since they need the count of vertices
            // before this part.
            written += parts[i].vertices.size();
        }
    }
}

void append_stl(std::string& text, const std::vector<NamedParts>& meshes) {
    for (const auto& [mesh, parts] : meshes) {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::string name = part_name(mesh, i);
            text += fmt::format("solid {}\n", name);
            const auto corner = [&](std::uint32_t index) {
                const auto& v = parts[i].vertices[index];
                return Eigen::Vector3d(v[0], v[1], v[2]);
            };
            for (const auto& t : parts[i].triangles) {
                const Eigen::Vector3d a = corner(t[0]), b = corner(t[1]), c = corner(t[2]);
                // The direction follows the corner order: (0,0,0), (1,0,0), (0,1,0) gives a normal
                // along +z.
                Eigen::Vector3d n = (b - a).cross(c - a);
                const double length = n.norm();
                // Guards the division: a triangle with zero area, or with a length that is
                // infinite or NaN, gets the normal 0 0 0 and its facet is still written.
                n = n.squaredNorm() > 0.0 && std::isfinite(length) ? Eigen::Vector3d(n / length) : Eigen::Vector3d::Zero();
                text += "  facet normal " + triple(n.x(), n.y(), n.z()) + "\n    outer loop\n";
                for (const Eigen::Vector3d& v : {a, b, c}) text += "      vertex " + triple(v.x(), v.y(), v.z()) + "\n";
                text += "    endloop\n  endfacet\n";
            }
            text += fmt::format("endsolid {}\n", name);
        }
    }
}

// The file appears whole or not at all: a failed write leaves at most the
// temporary file's removal undone, never a half-written part file.
void write_replacing(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::path temporary = file;
    // The temporary file sits beside the destination because a rename cannot cross file systems.
    // The process id keeps two processes from sharing one temporary name.
    temporary += fmt::format(".{}.partial", ::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out) out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Pushes buffered bytes out now, so that a full disk shows in the stream state before the
        // rename.
        if (out) out.flush();
        if (!out) {
            // errno can be 0 after a stream failure, and an error_code of 0 would read as success,
            // so EIO stands in for it.
            const std::error_code error(errno != 0 ? errno : EIO, std::generic_category());
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw io_error(file, error);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw io_error(file, error);
    }
}

}  // namespace

std::string part_file_text(PartFileFormat format, const std::vector<NamedParts>& meshes) {
    std::string text;
    if (format == PartFileFormat::Obj) {
        append_obj(text, meshes);
    } else {
        append_stl(text, meshes);
    }
    return text;
}

std::vector<std::string> persist_file_parts(const OutputTarget& target, const std::filesystem::path& source_directory,
                                            const std::filesystem::path& relative,
                                            const std::vector<NamedParts>& meshes) {
    std::filesystem::path file;
    std::string reported;
    if (target.kind == OutputTarget::Kind::File) {
        file = target.path;
        reported = target.planned_part_path(relative);
    } else {
        const std::string stem = relative.stem().string();
        // stem_part_path would fall back to "mesh" here, and several such sources in one directory
        // would then replace each other's file, so they are refused instead.
        if (!relative.has_stem() || stem.empty() || !vorrik_utils::is_utf8(stem)) {
            throw PersistError(PersistError::Kind::NoUsableStem,
                               fmt::format("mesh file '{}' has no usable stem for naming convex parts",
                                           vorrik_utils::path::display(relative)));
        }
        const std::string name = stem_part_path(relative);
        if (target.kind == OutputTarget::Kind::Default) {
            reported = fmt::format("{}/{}", kDefaultOutput, name);
            // For the source "/data/chair.stl" the file is "/data/convex_parts/chair_convex.obj",
            // while the report says "convex_parts/chair_convex.obj".
            file = source_directory / reported;
        } else {
            reported = name;
            file = target.path / name;
        }
    }
    const std::filesystem::path directory = file.parent_path();
    // A bare name such as "all.stl" has an empty parent, for which there is nothing to create.
    if (!directory.empty()) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        if (error) throw io_error(directory, error);
    }
    write_replacing(file, part_file_text(target.format, meshes));
    return {reported};
}

}  // namespace rararerud_coacd::bake
