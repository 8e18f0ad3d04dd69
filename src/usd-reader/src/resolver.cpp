/*
 * Turns asset paths into identifiers and identifiers into bytes, including files nested inside
 * USDZ packages, written `a.usdz[b.usdz[c.usda]]`. create_identifier anchors a relative path to
 * the layer that names it, resolve tests whether the result exists, and read fetches its content.
 * Package access goes through package_bytes, which keeps opened archives in packages_ and calls
 * read for packages it does not have yet. The derived resolvers supply the plain file lookups at
 * the bottom of that chain.
 */
#include "usd_reader/resolver.hpp"

#include "usd_reader/error.hpp"
#include "usd_reader/zip.hpp"
#include "vorrik_utils/file_read.hpp"
#include "vorrik_utils/path.hpp"

#include <filesystem>
#include <fmt/format.h>
#include <fstream>
#include <iterator>

namespace usd_reader {
namespace {

// Keeps the anchor's text up to and including its last slash, so `scenes/a.usda` with `tex/b.png`
// becomes `scenes/tex/b.png`. An anchor without a slash adds no directory.
std::string join_normalized(std::string_view directory_of, std::string_view relative) {
    const auto slash = directory_of.rfind('/');
    const std::string directory(slash == std::string_view::npos ? std::string_view() : directory_of.substr(0, slash + 1));
    return vorrik_utils::path::normalize_path(directory + std::string(relative)).generic_string();
}

}  // namespace

// Splits `a.usdz[b.usdz[c.usda]]` into the file `a.usdz` and the entries `b.usdz` and `c.usda`,
// outermost first. Returns nullopt for text that is not well formed as a package path, which
// callers then treat as a plain file name.
std::optional<PackagePath> split_package_path(std::string_view identifier) {
    if (identifier.empty() || identifier.back() != ']') return std::nullopt;
    const auto open = identifier.find('[');
    if (open == std::string_view::npos) return std::nullopt;
    PackagePath out;
    out.file = std::string(identifier.substr(0, open));
    std::string_view rest = identifier.substr(open + 1, identifier.size() - open - 2);
    while (true) {
        const auto inner = rest.find('[');
        if (inner == std::string_view::npos) {
            out.entries.emplace_back(rest);
            break;
        }
        // Each inner level has to close at the very end of what is left: `a[b[c]d]` leaves
        // `b[c]d`, which ends in `d`, so it is no package path.
        if (rest.back() != ']') return std::nullopt;
        out.entries.emplace_back(rest.substr(0, inner));
        rest = rest.substr(inner + 1, rest.size() - inner - 2);
    }
    if (out.entries.size() > max_package_nesting)
        throw ReaderError(fmt::format("USDZ packages nested deeper than {} levels: {}", max_package_nesting, identifier));
    for (const auto& entry : out.entries)
        if (entry.empty() || entry.find(']') != std::string::npos) return std::nullopt;
    return out;
}

// Inserts the entry before the trailing run of closing brackets, so that it lands in the innermost
// package: `a.usdz[b.usdz]` with `c.usda` gives `a.usdz[b.usdz[c.usda]]`.
std::string package_entry_identifier(std::string_view package, std::string_view entry) {
    std::size_t closing = package.size();
    while (closing > 0 && package[closing - 1] == ']') --closing;
    return fmt::format("{}[{}]{}", package.substr(0, closing), entry, package.substr(closing));
}

std::string Resolver::create_identifier(std::string_view asset, std::string_view anchor) {
    if (asset.empty() || asset.front() == '/') return std::string(asset);
    // A package-relative asset anchors its outer file and keeps its entries.
    std::string_view suffix;
    if (asset.back() == ']') {
        const auto open = asset.find('[');
        if (open != std::string_view::npos) {
            suffix = asset.substr(open);
            asset = asset.substr(0, open);
            if (asset.front() == '/') return std::string(asset) + std::string(suffix);
        }
    }
    const auto innermost = anchor.back() == ']' ? anchor.rfind('[') : std::string_view::npos;
    if (innermost == std::string_view::npos) return join_normalized(anchor, asset) + std::string(suffix);
    const auto close = anchor.find(']', innermost);
    // Only the innermost entry name is used as the anchor, so a relative asset stays in the same
    // package: `c.png` named from `a.usdz[sub/b.usda]` becomes `a.usdz[sub/c.png]`.
    return std::string(anchor.substr(0, innermost + 1)) +
           join_normalized(anchor.substr(innermost + 1, close - innermost - 1), asset) + std::string(suffix) +
           std::string(anchor.substr(close));
}

// A ReaderError on the way, such as one for too deep nesting, counts as not found here, whereas
// read lets the same error through to its caller.
std::optional<std::string> Resolver::resolve(std::string_view identifier) const {
    try {
        const auto package = split_package_path(identifier);
        if (!package) return file_exists(identifier) ? std::optional<std::string>(identifier) : std::nullopt;
        // Look the innermost entry up in its package's directory, without reading it.
        std::string containing = package->file;
        for (std::size_t i = 0; i + 1 < package->entries.size(); ++i)
            containing = package_entry_identifier(containing, package->entries[i]);
        const auto archive = package_bytes(containing);
        if (!archive) return std::nullopt;
        for (const auto& entry : read_zip_entries(*archive, containing))
            if (entry.name == package->entries.back()) return std::string(identifier);
    } catch (const ReaderError&) {
    }
    return std::nullopt;
}

// Calls read for a package that is not cached, and read calls back here for the package around it.
// The recursion ends because each step names a package with one entry fewer. A package that is not
// found is not remembered, so the next request looks for it again.
std::shared_ptr<const std::string> Resolver::package_bytes(std::string_view package) const {
    if (const auto cached = packages_.find(package); cached != packages_.end()) return cached->second;
    auto bytes = read(package);
    if (!bytes) return nullptr;
    return packages_.emplace(std::string(package), std::make_shared<const std::string>(std::move(*bytes))).first->second;
}

std::optional<std::string> Resolver::read(std::string_view identifier) const {
    const auto package = split_package_path(identifier);
    if (!package) return read_file(identifier);
    // Walk inwards: each level is an entry of the package named before it.
    std::string outer = package->file;
    std::optional<std::string> bytes;
    for (const auto& name : package->entries) {
        const auto archive = package_bytes(outer);
        if (!archive) return std::nullopt;
        bytes.reset();
        // The scan runs to the end, so the last of several entries with the same name is the one
        // returned.
        for (const auto& entry : read_zip_entries(*archive, outer))
            if (entry.name == name) bytes = archive->substr(entry.offset, entry.size);
        if (!bytes) return std::nullopt;
        outer = package_entry_identifier(outer, name);
    }
    return bytes;
}

std::optional<std::string> MemoryResolver::read_file(std::string_view path) const {
    const auto found = files_.find(path);
    if (found == files_.end()) return std::nullopt;
    return found->second;
}

bool FileSystemResolver::file_exists(std::string_view path) const {
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

std::optional<std::string> FileSystemResolver::read_file(std::string_view path) const {
    std::error_code error;
    // A missing file gives nullopt, while one that exists but cannot be read raises an error
    // below.
    if (!std::filesystem::exists(std::filesystem::path(path), error)) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    try {
        bytes = vorrik_utils::path::read_regular_file(std::filesystem::path(path), "cannot read USD asset");
    } catch (const vorrik_utils::path::PathError& e) {
        // Callers such as resolve catch ReaderError, so the helper's own exception type is
        // converted at this point.
        throw ReaderError(e.what());
    }
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace usd_reader
