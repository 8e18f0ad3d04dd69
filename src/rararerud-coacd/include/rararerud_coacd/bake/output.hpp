#pragma once

// Where a bake writes its parts and how their files are named.

#include <vorrik_utils/error.hpp>

#include <filesystem>
#include <string>

namespace rararerud_coacd::bake {

inline constexpr const char* kDefaultOutput = "convex_parts";

/// A failure of the whole bake call.
class DecomposeError : public vorrik_utils::Error {
public:
    enum class Kind { DirectoryToFile, UnsupportedOutputExtension, OutputIsInput };
    DecomposeError(Kind kind, std::string display) : vorrik_utils::Error(std::move(display)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

enum class PartFileFormat { Obj, Stl };

struct OutputTarget {
    enum class Kind {
        /// A "convex_parts" directory beside each source file.
        Default,
        /// Below `path`, mirroring a directory input.
        Directory,
        /// The single file `path` in `format`.
        File,
    };
    Kind kind = Kind::Default;
    std::filesystem::path path;
    PartFileFormat format = PartFileFormat::Obj;

    /// The output path text a run reports for the source `relative`.
    std::string planned_part_path(const std::filesystem::path& relative) const;
};

/// Throws `DecomposeError`.
OutputTarget parse_output(const std::string& output);

/// "{parent}/{stem}_convex.obj", or "{stem}_convex.obj" without a parent;
/// the stem is "mesh" when it is not UTF-8.
std::string stem_part_path(const std::filesystem::path& relative);

/// `text` with A-Z lowered, other bytes kept.
std::string ascii_lower(std::string text);

/// A path's final name as UTF-8 text, invalid sequences replaced.
std::string display_name(const std::filesystem::path& path);

}  // namespace rararerud_coacd::bake
