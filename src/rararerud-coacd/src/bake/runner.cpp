/*
 * Runs the bake from the input path to the finished report. decompose_path parses the output,
 * refuses an input that conflicts with it, lists the source files and passes them one by one to
 * process_file, which reads the meshes, decomposes each and writes the surviving parts together. A
 * failed read, decomposition or write is recorded in the report and the run goes on, whereas a
 * conflict found before the first file throws DecomposeError.
 */
#include "rararerud_coacd/bake/runner.hpp"

#include "rararerud_coacd/bake/decomposer.hpp"
#include "rararerud_coacd/bake/persister.hpp"

#include <common_compiler/mesh/reader.hpp>
#include <vorrik_log/progress.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/stat.h>

namespace rararerud_coacd::bake {

namespace {

using tarquen_scene_descriptor::assets::MeshData;

// Gives the extension in lower case without its dot, so "Chair.OBJ" yields "obj". An extension
// that is not UTF-8 is treated like a missing one.
std::optional<std::string> mesh_extension(const std::filesystem::path& path) {
    if (!path.has_extension()) return std::nullopt;
    const std::string extension = path.extension().string().substr(1);
    if (!vorrik_utils::is_utf8(extension)) return std::nullopt;
    return ascii_lower(extension);
}

using DirectoryId = std::pair<dev_t, ino_t>;

void collect_unvisited(const std::filesystem::path& directory, std::vector<std::filesystem::path>& files,
                       std::set<DirectoryId>& visited) {
    struct stat status {};
    // stat follows symbolic links, so a link and its directory share one id. A link back to a
    // parent finds that id in `visited` and ends the recursion instead of looping.
    if (::stat(directory.c_str(), &status) != 0) return;
    if (!visited.insert({status.st_dev, status.st_ino}).second) return;
    std::error_code error;
    std::filesystem::directory_iterator it(directory, error);
    // A directory that cannot be opened adds no files and raises no error; the files collected so
    // far stay in the list.
    if (error) return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) return;
        const std::filesystem::path path = it->path();
        std::error_code kind_error;
        if (std::filesystem::is_directory(path, kind_error)) {
            collect_unvisited(path, files, visited);
        } else if (!kind_error) {
            const auto extension = mesh_extension(path);
            if (extension && (*extension == "obj" || *extension == "stl")) files.push_back(path);
        }
    }
}

using NamedMeshes = std::vector<std::pair<std::string, MeshData>>;

NamedMeshes read_obj(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A stream that could not be opened has its fail bit set but not its end-of-file bit, and so
    // ends up here with the system's error text.
    if (!in && !in.eof()) {
        const std::error_code error(errno, std::generic_category());
        throw std::runtime_error(fmt::format("failed to read {}: {} (os error {})", vorrik_utils::path::display(path),
                                             error.message(), error.value()));
    }
    // The reader picks the format by extension, which it takes in one case only.
    std::filesystem::path as_obj = path;
    // Only the name given to the reader changes, as the bytes are already in memory: "chair.Obj"
    // is passed as "chair.obj".
    if (path.extension() != ".obj" && path.extension() != ".OBJ") as_obj.replace_extension(".obj");
    try {
        common_compiler::InFileMeshSet set = common_compiler::VorrikMeshLoader().read_buf(bytes, as_obj);
        NamedMeshes meshes;
        for (auto& [name, mesh] : set.meshes) meshes.emplace_back(name, std::move(mesh.mesh));
        return meshes;
    } catch (const common_compiler::LoadError& error) {
        const auto* parse = std::get_if<common_compiler::LoadError::Parse>(&error.value());
        throw std::runtime_error("failed to parse OBJ: " + (parse ? parse->message : std::string(error.what())));
    }
}

// Expects "obj" or "stl", which process_file has checked; any other extension would be read as
// STL. Both branches turn LoadError into std::runtime_error, the type process_file records as the
// file's fatal error.
NamedMeshes read_meshes(const std::filesystem::path& path, const std::string& extension) {
    if (extension == "obj") return read_obj(path);
    try {
        MeshData mesh = common_compiler::read_stl_file(path);
        const std::string stem = path.stem().string();
        NamedMeshes meshes;
        meshes.emplace_back(vorrik_utils::is_utf8(stem) ? stem : "mesh", std::move(mesh));
        return meshes;
    } catch (const common_compiler::LoadError& error) {
        throw std::runtime_error("failed to read STL: " + std::string(error.what()));
    }
}

FileReport process_file(const std::filesystem::path& file, const std::filesystem::path& relative,
                        const OutputTarget& target, const CoACDConfig& config, bool dry_run) {
    FileReport report{file, {}, std::nullopt};
    const auto extension = mesh_extension(file);
    // Files found by collect_into have already passed the extension tests. They matter for a
    // single input file, which decompose_path hands over as given.
    if (!extension) {
        report.fatal_error = "mesh file has no extension";
        return report;
    }
    if (*extension != "obj" && *extension != "stl") {
        report.fatal_error = fmt::format("unsupported mesh format '.{}' (only .obj/.stl)", *extension);
        return report;
    }
    NamedMeshes meshes;
    try {
        meshes = read_meshes(file, *extension);
    } catch (const std::runtime_error& error) {
        report.fatal_error = error.what();
        return report;
    }
    const std::string planned = target.planned_part_path(relative);
    const std::string stem = file.stem().string();
    std::vector<NamedParts> pending;
    // Entry k is the position in report.meshes of the mesh in pending[k]. If the second of three
    // meshes fails, this holds 0 and 2. Positions stay valid while report.meshes grows, which
    // pointers into it would not.
    std::vector<std::size_t> pending_reports;
    for (auto& [name, mesh] : meshes) {
        MeshReport mesh_report;
        // A lone mesh is named after its file; where there are several, their own names keep them
        // apart.
        mesh_report.name = meshes.size() == 1 && vorrik_utils::is_utf8(stem) ? stem : name;
        auto result = decompose_mesh_data(mesh, config);
        if (auto* failure = std::get_if<std::string>(&result)) {
            mesh_report.skipped_reason = "failed: " + *failure;
        } else {
            auto& parts = std::get<DecomposeResult>(result).parts;
            // Counted before the parts are moved into `pending` below.
            mesh_report.part_count = parts.size();
            if (dry_run) {
                mesh_report.part_files = {planned};
            } else {
                pending.emplace_back(mesh_report.name, std::move(parts));
                pending_reports.push_back(report.meshes.size());
            }
        }
        report.meshes.push_back(std::move(mesh_report));
    }
    // One source gives one file, so writing waits until all its meshes are decomposed. If the
    // write fails, each pending mesh gets the reason and keeps its part_count, but its part_files
    // stays empty.
    if (!pending.empty()) {
        try {
            const std::vector<std::string> written = persist_file_parts(target, file.parent_path(), relative, pending);
            for (const std::size_t i : pending_reports) report.meshes[i].part_files = written;
        } catch (const PersistError& error) {
            for (const std::size_t i : pending_reports) report.meshes[i].skipped_reason = fmt::format("failed: {}", error.what());
        }
    }
    return report;
}

}  // namespace

void collect_into(const std::filesystem::path& directory, std::vector<std::filesystem::path>& files) {
    std::set<DirectoryId> visited;
    collect_unvisited(directory, files, visited);
}

DecomposeReport decompose_path(const std::filesystem::path& input, const DecomposeOptions& options) {
    const OutputTarget target = parse_output(options.output);
    std::error_code ignored;
    const bool input_is_directory = std::filesystem::is_directory(input, ignored);
    if (target.kind == OutputTarget::Kind::File && input_is_directory) {
        throw DecomposeError(DecomposeError::Kind::DirectoryToFile,
                             fmt::format("directory input cannot target explicit file '{}'; pass a directory output "
                                         "instead",
                                         vorrik_utils::path::display(target.path)));
    }
    // equivalent compares the files themselves, not their spelling, so "a.obj" and "./a.obj"
    // match. An output that does not exist yet yields false. Without this test the final rename
    // would replace the source mesh.
    if (target.kind == OutputTarget::Kind::File && std::filesystem::equivalent(input, target.path, ignored)) {
        throw DecomposeError(DecomposeError::Kind::OutputIsInput,
                             fmt::format("output '{}' is the input mesh file; pass another output",
                                         vorrik_utils::path::display(target.path)));
    }
    std::vector<std::filesystem::path> files;
    if (input_is_directory) {
        collect_into(input, files);
        // Directory iteration has no specified order; sorting makes the order of work and of the
        // report repeatable.
        std::stable_sort(files.begin(), files.end());
    } else {
        files.push_back(input);
    }
    const CoACDConfig config = bake_config(options.threshold, options.max_convex_hull);
    DecomposeReport report;
    vorrik_log::ProgressLog log("rararerud_coacd::bake", "decomposing mesh files", files.size());
    for (const std::filesystem::path& file : files) {
        std::filesystem::path relative = file.filename();
        // Only this case mirrors the tree: with the input "assets", the file
        // "assets/props/chair.obj" becomes "props/chair.obj". Otherwise the file name is enough,
        // because a default target lies beside its source.
        if (target.kind == OutputTarget::Kind::Directory && input_is_directory) {
            relative = std::filesystem::path(vorrik_utils::path::display(file.lexically_relative(input)));
        } else if (!vorrik_utils::is_utf8(relative.string())) {
            // An empty path has no stem, so persist_file_parts refuses it for a default or
            // directory target, while an explicit file target does not need it.
            relative.clear();
        }
        report.files.push_back(process_file(file, relative, target, config, options.dry_run));
        log.advance(vorrik_utils::path::display(file));
    }
    return report;
}

}  // namespace rararerud_coacd::bake
