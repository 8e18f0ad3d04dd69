#pragma once

#include <string>
#include <string_view>

namespace tarquen_usd_scene {

/// The path of one prim. Made from any path, it keeps only the prim part,
/// so it never names a property; it does not prove that the prim exists.
class PrimRef {
public:
    explicit PrimRef(std::string_view path);

    /// The prim part of the path it was made from.
    const std::string& path() const noexcept { return path_; }
    bool operator==(const PrimRef&) const = default;

private:
    std::string path_;
};

}  // namespace tarquen_usd_scene
