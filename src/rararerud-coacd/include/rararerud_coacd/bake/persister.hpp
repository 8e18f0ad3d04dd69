#pragma once

// Writes the convex parts of one source file as one OBJ or ASCII STL file.

#include "rararerud_coacd/bake/output.hpp"
#include "rararerud_coacd/inner.hpp"

#include <vorrik_utils/error.hpp>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace rararerud_coacd::bake {

class PersistError : public vorrik_utils::Error {
public:
    enum class Kind { NoUsableStem, Io };
    PersistError(Kind kind, std::string display) : vorrik_utils::Error(std::move(display)), kind_(kind) {}
    Kind kind() const noexcept { return kind_; }

private:
    Kind kind_;
};

using NamedParts = std::pair<std::string, std::vector<ConvexMeshPart>>;

/// The whole text of a part file.
std::string part_file_text(PartFileFormat format, const std::vector<NamedParts>& meshes);

/// Writes the file (through a temporary file beside it, renamed over it) and
/// returns the reported path. Throws `PersistError`.
std::vector<std::string> persist_file_parts(const OutputTarget& target, const std::filesystem::path& source_directory,
                                            const std::filesystem::path& relative,
                                            const std::vector<NamedParts>& meshes);

}  // namespace rararerud_coacd::bake
