#pragma once

// Where layers and assets come from. Identifiers are absolute paths, or
// package-relative paths "pkg.usdz[inner/path]" (nested packages nest the
// brackets) that address an entry of a USDZ package. The base class handles
// anchoring and packages; an implementation only reads whole files.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace usd_reader {

class Resolver {
public:
    virtual ~Resolver() = default;

    /// `asset` anchored at the directory of `anchor` (an identifier): relative
    /// paths are joined and normalised, inside the anchor's package when the
    /// anchor is a package entry; absolute paths are left unchanged.
    static std::string create_identifier(std::string_view asset, std::string_view anchor);

    /// The identifier itself when it names an existing file or package entry.
    std::optional<std::string> resolve(std::string_view identifier) const;

    /// The bytes of the file or package entry; none when it does not exist.
    /// A damaged package throws `ReaderError`.
    std::optional<std::string> read(std::string_view identifier) const;

protected:
    /// The bytes of a plain file, none when it does not exist.
    virtual std::optional<std::string> read_file(std::string_view path) const = 0;
    virtual bool file_exists(std::string_view path) const = 0;

private:
    /// The bytes of a package, read once; none when it does not exist.
    std::shared_ptr<const std::string> package_bytes(std::string_view package) const;
    mutable std::map<std::string, std::shared_ptr<const std::string>, std::less<>> packages_;
};

/// Named byte buffers, for tests and fuzzing: nothing touches the disk.
class MemoryResolver final : public Resolver {
public:
    void add(std::string path, std::string bytes) { files_[std::move(path)] = std::move(bytes); }

protected:
    std::optional<std::string> read_file(std::string_view path) const override;
    bool file_exists(std::string_view path) const override { return files_.find(path) != files_.end(); }

private:
    std::map<std::string, std::string, std::less<>> files_;
};

/// The local file system.
class FileSystemResolver final : public Resolver {
protected:
    std::optional<std::string> read_file(std::string_view path) const override;
    bool file_exists(std::string_view path) const override;
};

/// The outer file of an identifier and its package entries, outermost
/// first: "a.usdz[b.usdz[c.usda]]" gives "a.usdz" and {"b.usdz", "c.usda"}.
inline constexpr std::size_t max_package_nesting = 16;
struct PackagePath {
    std::string file;
    std::vector<std::string> entries;
};
std::optional<PackagePath> split_package_path(std::string_view identifier);

/// The identifier of entry `entry` of the package `package` (itself possibly
/// an entry): "a.usdz" gives "a.usdz[entry]", "a.usdz[b.usdz]" gives
/// "a.usdz[b.usdz[entry]]".
std::string package_entry_identifier(std::string_view package, std::string_view entry);

}  // namespace usd_reader
