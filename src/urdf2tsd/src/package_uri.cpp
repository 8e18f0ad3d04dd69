#include "urdf2tsd/package_uri.hpp"

#include "xml.hpp"

#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/utf8.hpp>

#include <fmt/format.h>

#include <cctype>
#include <vector>

namespace urdf2tsd::package_uri {
namespace {

using common_compiler::LoadError;
namespace fs = std::filesystem;

constexpr std::string_view kScheme = "package://";

// True for `C:` and `c:mesh.stl`, false for `1:` or a lone `C`. The cast matters: passing a
// negative `char` to `std::isalpha` is undefined, and non-ASCII UTF-8 bytes are negative where
// `char` is signed.
bool has_drive_prefix(std::string_view segment) {
    return segment.size() >= 2 && std::isalpha(static_cast<unsigned char>(segment[0])) != 0 && segment[1] == ':';
}

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Drops a namespace prefix, so `ns:package` gives `package`. A null node has an empty name, which
// is how a document without a root fails the root element test.
std::string local_name(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const auto colon = name.find(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

/// The package name a manifest declares; throws `InvalidPath` naming it.
std::string manifest_package_name(const common_compiler::AsyncLoad2Buf& source, const fs::path& manifest) {
    common_compiler::Bytes bytes;
    try {
        bytes = source.try_load_async(manifest).get();
    } catch (const vorrik_utils::path::PathError& failure) {
        throw invalid_path(manifest, fmt::format("failed to read package manifest: {}", failure.what()));
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!vorrik_utils::is_utf8(text)) {
        throw invalid_path(manifest, "failed to parse package manifest as UTF-8: invalid utf-8 sequence");
    }
    pugi::xml_document document;
    if (auto failure = xml::load(document, text)) throw invalid_path(manifest, "failed to parse package manifest: " + *failure);
    const pugi::xml_node root = document.document_element();
    if (local_name(root) != "package") {
        throw invalid_path(manifest, "failed to parse package manifest: root element must be <package>");
    }
    // The first direct `name` element decides. If its first child is not text, or is only blanks,
    // the loop stops and the error below is thrown, even if a later `name` element holds a value.
    for (const pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element || local_name(child) != "name") continue;
        const pugi::xml_node first = child.first_child();
        const bool is_text = first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata;
        const std::string_view name = is_text ? trim(first.value()) : std::string_view{};
        if (name.empty()) break;
        // The view points into `document`, which dies on return, so the name is copied out.
        return std::string(name);
    }
    throw invalid_path(manifest, "package manifest has no non-empty direct <name> element");
}

// Nearest first, which the callers rely on: `/a/b` gives `/a/b`, `/a`, `/`. A relative `a/b` gives
// `a/b`, `a` and the empty path, which stands for the directory the path is relative to.
std::vector<fs::path> ancestors(const fs::path& directory) {
    std::vector<fs::path> out;
    fs::path at = directory;
    for (;;) {
        out.push_back(at);
        if (at.empty() || at == at.root_path()) break;
        at = at.has_relative_path() ? at.parent_path() : at.root_path();
    }
    return out;
}

}  // namespace

LoadError invalid_package_uri(std::string_view uri, std::string_view reason) {
    return LoadError::invalid_path(fs::path(std::string(uri)), fmt::format("invalid package URI: {}", reason));
}

LoadError invalid_path(fs::path path, std::string reason) { return LoadError::invalid_path(std::move(path), std::move(reason)); }

// Resolves `.` and `..` by text alone. `a/./b/../c` gives `a/c`, `../../a` keeps its leading
// steps, and `/../a` gives `/a`, since nothing lies above the root. A trailing slash yields an
// empty part and is dropped; `a/..` gives an empty path, not `.`.
fs::path normalize_source_path(const fs::path& path) {
    fs::path out;
    for (const fs::path& part : path) {
        if (part == ".") continue;
        if (part == "..") {
            if (out.empty() || out.filename() == "..") {
                out /= "..";
            } else if (out.has_relative_path()) {
                out = out.parent_path();
            }
            continue;
        }
        if (part.empty()) continue;
        out /= part;
    }
    return out;
}

// Adds one `..` per component that `directory` has beyond `ancestor`: `/a/b/c` has 4 (the root
// counts as one) and `/a` has 2, hence `../..`. Names are not compared, so `ancestor` must be a
// lexical prefix of `directory`.
fs::path relative_ancestor_from(const fs::path& directory, const fs::path& ancestor) {
    const auto count = [](const fs::path& p) { return static_cast<std::size_t>(std::distance(p.begin(), p.end())); };
    fs::path out;
    for (std::size_t i = count(ancestor); i < count(directory); ++i) out /= "..";
    return out;
}

// Holds at most one entry, from the nearest manifest that gives a name. A broken manifest is
// logged and the climb goes on. The existence check stands outside the `try`, so its errors reach
// the caller.
PackageRoots discover_package_roots(const common_compiler::AsyncLoad2Buf& source, const fs::path& directory) {
    PackageRoots roots;
    for (const fs::path& ancestor : ancestors(directory)) {
        const fs::path manifest = ancestor / "package.xml";
        if (!source.exists(manifest).get()) continue;
        try {
            roots.emplace(manifest_package_name(source, manifest), relative_ancestor_from(directory, ancestor));
            break;
        } catch (const LoadError& broken) {
            vorrik_log::warn("urdf2tsd", "skipped package manifest: {}", broken.what());
        }
    }
    return roots;
}

// Folds the asset path and throws rather than climb above the package root: `a//./b/../c` gives
// `a/c`, while `a/../../b` throws at the second `..`. `uri` serves the error messages only.
fs::path normalize_asset_segments(std::string_view uri, std::string_view asset_path) {
    if (asset_path.starts_with('/')) throw invalid_package_uri(uri, "asset path must be relative");
    std::vector<std::string_view> kept;
    std::size_t at = 0;
    // For `a/b` (size 3) the segments end at 1 and 3, and `at` goes 0, 2, 4, which ends the loop.
    // A trailing slash gives one last empty segment, which is dropped.
    while (at <= asset_path.size()) {
        const std::size_t end = std::min(asset_path.find('/', at), asset_path.size());
        const std::string_view segment = asset_path.substr(at, end - at);
        at = end + 1;
        if (has_drive_prefix(segment)) {
            throw invalid_package_uri(uri, "package URI segments must not begin with an ASCII drive prefix");
        }
        if (segment == "..") {
            if (kept.empty()) {
                throw LoadError::invalid_path(fs::path(std::string(uri)), "package URI asset path escapes its package root");
            }
            kept.pop_back();
        } else if (!segment.empty() && segment != ".") {
            kept.push_back(segment);
        }
    }
    if (kept.empty()) throw invalid_package_uri(uri, "asset path must be non-empty");
    fs::path out;
    for (std::string_view segment : kept) out /= fs::path(std::string(segment));
    return out;
}

namespace {

/// A package URI taken apart: its package name and its normalised asset path.
struct PackageAsset {
    std::string package;
    fs::path asset;
};

std::optional<PackageAsset> parse_package_uri(const fs::path& path) {
    const std::string& uri = path.native();
    if (!vorrik_utils::is_utf8(uri) || !uri.starts_with(kScheme)) return std::nullopt;
    const std::string_view rest = std::string_view(uri).substr(kScheme.size());
    if (rest.find('\\') != std::string_view::npos) throw invalid_package_uri(uri, "backslash is not allowed in package URIs");
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) throw invalid_package_uri(uri, "expected package://<package>/<path>");
    const std::string package(rest.substr(0, slash));
    const std::string_view asset = rest.substr(slash + 1);
    if (package.empty()) throw invalid_package_uri(uri, "package name must be non-empty");
    if (package == "." || package == "..") throw invalid_package_uri(uri, "package name must not be `.` or `..`");
    if (has_drive_prefix(package)) throw invalid_package_uri(uri, "package URI segments must not begin with an ASCII drive prefix");
    if (asset.empty()) throw invalid_package_uri(uri, "asset path must be non-empty");
    return PackageAsset{package, normalize_asset_segments(uri, asset)};
}

/// Where a package URI's asset is looked for, relative to the URDF file's
/// directory, in search order: under the root of the manifest naming the
/// package; else under a folder named after it beside the URDF file, then in
/// the nearest such folder at or above that directory.
std::vector<fs::path> search_places(const PackageAsset& uri, const PackageRoots& roots, const UrdfDirectory& directory) {
    if (const auto root = roots.find(uri.package); root != roots.end()) return {root->second / uri.asset};
    std::vector<fs::path> places{fs::path(uri.package) / uri.asset};
    for (const fs::path& ancestor : ancestors(directory.path)) {
        if (ancestor.filename() != uri.package) continue;
        places.push_back(relative_ancestor_from(directory.path, ancestor) / uri.asset);
        break;
    }
    return places;
}

std::optional<fs::path> first_present(const std::vector<fs::path>& places, const UrdfDirectory& directory) {
    for (const fs::path& place : places) {
        // Lexical, as the ancestors the places come from are.
        if (directory.source.exists((directory.path / place).lexically_normal()).get()) return place;
    }
    return std::nullopt;
}

LoadError missing_uri_asset(const fs::path& uri, const std::vector<fs::path>& places, const UrdfDirectory& directory) {
    std::string searched;
    for (const fs::path& place : places) {
        searched += (searched.empty() ? "" : ", ") + vorrik_utils::path::display((directory.path / place).lexically_normal());
    }
    return invalid_path(uri, "no such file in the places searched: " + searched);
}

}  // namespace

std::optional<fs::path> resolve_package_uri(const fs::path& path, const PackageRoots& roots) {
    const std::optional<PackageAsset> uri = parse_package_uri(path);
    if (!uri) return std::nullopt;
    const auto root = roots.find(uri->package);
    // An unknown package keeps its name as the first directory; the
    // normalised asset path cannot climb out of it.
    return (root != roots.end() ? root->second : fs::path(uri->package)) / uri->asset;
}

void resolve_asset_paths(tarquen_scene_descriptor::assets::AssetSpecs& assets, const PackageRoots& roots,
                         const std::optional<UrdfDirectory>& directory) {
    // A mesh looked for in several places and found in none fails here,
    // naming the URI and them all; a single place is named by the read that
    // fails later, with the URI. A lost texture costs only itself, later.
    auto rewrite = [&](fs::path& path, bool required) {
        if (!directory) {
            if (auto resolved = resolve_package_uri(path, roots)) path = std::move(*resolved);
            return;
        }
        const std::optional<PackageAsset> uri = parse_package_uri(path);
        if (!uri) return;
        const std::vector<fs::path> places = search_places(*uri, roots, *directory);
        const std::optional<fs::path> found = first_present(places, *directory);
        // `path` still holds the URI here, which the error must name, so the throw comes before
        // the assignment.
        if (!found && required && places.size() > 1) throw missing_uri_asset(path, places, *directory);
        path = found.value_or(places.front());
    };
    // Only file-path sources are rewritten; other kinds stay as they are. A throw part-way leaves
    // the earlier entries already rewritten.
    for (auto& [name, mesh] : assets.meshes) {
        if (auto* file = std::get_if<tarquen_scene_descriptor::assets::MeshSource::Path>(&mesh.source.value)) {
            rewrite(file->path, true);
        }
    }
    for (auto& [name, texture] : assets.textures) {
        if (auto* file = std::get_if<tarquen_scene_descriptor::visual::TextureSource::File>(&texture.source.value)) {
            rewrite(file->value, false);
        }
    }
}

}  // namespace urdf2tsd::package_uri
