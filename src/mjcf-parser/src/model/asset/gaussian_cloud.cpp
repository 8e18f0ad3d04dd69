/*
 * Checks that a splat cloud asset has a name and a file with a supported extension, and throws at
 * the first rule broken.
 */
#include "mjcf/model/asset/gaussian_cloud.hpp"

#include "mjcf/error.hpp"
#include "mjcf/file_name.hpp"

#include <fmt/format.h>

namespace mjcf {
namespace {

bool is_cloud_extension(std::string_view extension) {
    std::string lower(extension);
    // Only ASCII letters are folded, independent of the locale, so "PLY" matches "ply".
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower == "ply" || lower == "gcloud";
}

}  // namespace

void GaussianCloud::validate() const {
    auto fail = [&](std::string_view what) { throw ParseError::invalid_model(fmt::format("{} {}", what, info)); };
    if (name.empty()) fail("gsplat asset must have a non-empty 'name' attribute");
    if (file.empty()) fail("gsplat asset must have a non-empty 'file' attribute");
    const auto extension = file_extension(file);
    // A file called just ".ply" is refused, since a leading dot starts no extension.
    if (!extension || !is_cloud_extension(*extension)) fail("gsplat asset file must use .ply or .gcloud extension");
}

}  // namespace mjcf
