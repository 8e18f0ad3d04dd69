#pragma once

// Where asset bytes come from: a reader per asset source. The default source
// reads files below a root directory; absolute paths are read as they are.

#include <vorrik_utils/error.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

namespace render_platform::app {

using Bytes = std::vector<std::uint8_t>;

/// A failed open or read of an asset source.
class AssetReaderError : public vorrik_utils::Error {
public:
    struct NotFound {
        std::filesystem::path path;
    };
    struct Io {
        std::filesystem::path path;
        std::error_code error;
    };
    /// Not read: not a regular file, or past the size a load reads.
    struct Refused {
        std::filesystem::path path;
        std::string reason;
    };
    using Kind = std::variant<NotFound, Io, Refused>;

    explicit AssetReaderError(Kind kind);
    const Kind& kind() const noexcept { return kind_; }
    bool is_not_found() const noexcept { return std::holds_alternative<NotFound>(kind_); }

private:
    Kind kind_;
};

/// One opened asset.
class Reader {
public:
    virtual ~Reader() = default;
    /// The remaining bytes; throws `AssetReaderError`.
    virtual Bytes read_to_end() = 0;
    /// False for a fifo, a device or a folder, whose reading may never end.
    virtual bool is_regular_file() const { return true; }
};

class AssetReader {
public:
    virtual ~AssetReader() = default;
    /// Opens `path`; throws `AssetReaderError` (not found, or another failure).
    virtual std::unique_ptr<Reader> read(const std::filesystem::path& path) const = 0;
    /// Whether anything (a file or a folder) is at `path`, without opening
    /// it; throws `AssetReaderError` for a failure other than not found.
    virtual bool exists(const std::filesystem::path& path) const {
        try {
            read(path);
            return true;
        } catch (const AssetReaderError& e) {
            if (e.is_not_found()) return false;
            throw;
        }
    }
    /// The absolute, normalised file of the local file system that `path`
    /// names, for a source that keeps its files there; none otherwise.
    virtual std::optional<std::filesystem::path> local_path(const std::filesystem::path& path) const {
        static_cast<void>(path);
        return std::nullopt;
    }
};

/// Files below `root` (relative roots are taken from the working directory).
class FileAssetReader final : public AssetReader {
public:
    explicit FileAssetReader(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& root() const noexcept { return root_; }
    /// Opens without waiting for a writer, so a fifo cannot block the caller.
    std::unique_ptr<Reader> read(const std::filesystem::path& path) const override;
    bool exists(const std::filesystem::path& path) const override;
    /// Joined to the working directory when the root is relative.
    std::optional<std::filesystem::path> local_path(const std::filesystem::path& path) const override;

private:
    std::filesystem::path full_path(const std::filesystem::path& path) const { return path.is_absolute() ? path : root_ / path; }

    std::filesystem::path root_;
};

}  // namespace render_platform::app
