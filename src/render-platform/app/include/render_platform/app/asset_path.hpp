#pragma once

// Asset paths: "source://path#label". The source names one of the asset
// server's sources (none: the default source); the label names a part of a
// file. A path built from a file path takes it literally.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace render_platform::app {

class AssetSourceId {
public:
    /// The default source.
    AssetSourceId() = default;
    explicit AssetSourceId(std::string name) : name_(std::move(name)) {}

    bool is_default() const noexcept { return !name_.has_value(); }
    const std::optional<std::string>& name() const noexcept { return name_; }

    friend bool operator==(const AssetSourceId&, const AssetSourceId&) = default;

private:
    std::optional<std::string> name_;
};

class AssetPath {
public:
    AssetPath() = default;
    /// `path` taken literally, in the default source, without a label.
    AssetPath(std::filesystem::path path) : path_(std::move(path)) {}

    /// Splits "source://path#label" (both parts optional).
    static AssetPath parse(std::string_view text);

    const AssetSourceId& source() const noexcept { return source_; }
    const std::filesystem::path& path() const noexcept { return path_; }
    const std::optional<std::string>& label() const noexcept { return label_; }

    AssetPath with_source(AssetSourceId source) const {
        AssetPath out = *this;
        out.source_ = std::move(source);
        return out;
    }
    AssetPath with_label(std::string label) const {
        AssetPath out = *this;
        out.label_ = std::move(label);
        return out;
    }

    /// The last extension of the path, without the dot ("" for none).
    std::string extension() const;

    /// "source://path#label", the parts that are present.
    std::string to_string() const;

    friend bool operator==(const AssetPath&, const AssetPath&) = default;

private:
    AssetSourceId source_;
    std::filesystem::path path_;
    std::optional<std::string> label_;
};

}  // namespace render_platform::app
