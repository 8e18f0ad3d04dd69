/*
 * Turns the output setting into a target and derives the path text that names a part file.
 * parse_output classifies the string, and planned_part_path later combines the resulting kind with
 * a source's relative path, relying on stem_part_path for the kinds that name the file after its
 * source.
 */
#include "rararerud_coacd/bake/output.hpp"

#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>

namespace rararerud_coacd::bake {

std::string ascii_lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

std::string display_name(const std::filesystem::path& path) { return vorrik_utils::path::display(path.filename()); }

OutputTarget parse_output(const std::string& output) {
    // Must come first, because output.back() below needs a non-empty string.
    if (output.empty()) return {OutputTarget::Kind::Directory, {}, PartFileFormat::Obj};
    if (output == kDefaultOutput) return {OutputTarget::Kind::Default, {}, PartFileFormat::Obj};
    const std::filesystem::path path(output);
    std::error_code ignored;
    // An existing directory called "out.obj" is taken as a directory, not as a file. is_directory
    // yields false on an error, so a path that does not exist yet goes on to the extension test.
    if (output.back() == '/' || std::filesystem::is_directory(path, ignored)) {
        return {OutputTarget::Kind::Directory, path, PartFileFormat::Obj};
    }
    if (path.has_extension()) {
        // has_extension guarantees the leading dot that substr drops, so "Parts.STL" gives "stl".
        const std::string extension = ascii_lower(path.extension().string().substr(1));
        if (extension == "obj") return {OutputTarget::Kind::File, path, PartFileFormat::Obj};
        if (extension == "stl") return {OutputTarget::Kind::File, path, PartFileFormat::Stl};
        throw DecomposeError(DecomposeError::Kind::UnsupportedOutputExtension,
                             fmt::format("output '{}' has unsupported extension '.{}'; only .obj and .stl are supported "
                                         "for explicit file output",
                                         output, extension));
    }
    return {OutputTarget::Kind::Directory, path, PartFileFormat::Obj};
}

// For example, "props/chair.stl" gives "props/chair_convex.obj": the source's extension is dropped
// and its parent kept.
std::string stem_part_path(const std::filesystem::path& relative) {
    const std::string raw_stem = relative.stem().string();
    const std::string stem = vorrik_utils::is_utf8(raw_stem) && relative.has_stem() ? raw_stem : "mesh";
    const std::string parent = relative.parent_path().string();
    if (!parent.empty() && vorrik_utils::is_utf8(parent)) return fmt::format("{}/{}_convex.obj", parent, stem);
    return fmt::format("{}_convex.obj", stem);
}

std::string OutputTarget::planned_part_path(const std::filesystem::path& relative) const {
    switch (kind) {
        case Kind::Default:
            return fmt::format("{}/{}", kDefaultOutput, stem_part_path(relative));
        case Kind::Directory:
            return stem_part_path(relative);
        case Kind::File: {
            // Just the final name is reported, so "out/all.stl" reads "all.stl".
            const std::string name = path.filename().string();
            return vorrik_utils::is_utf8(name) ? name : vorrik_utils::path::display(path);
        }
    }
    return {};
}

}  // namespace rararerud_coacd::bake
