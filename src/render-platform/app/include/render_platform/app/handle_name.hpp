#pragma once

// What messages call an asset.

#include <render_platform/app/handle.hpp>

#include <string>

namespace render_platform::app {

/// The path the asset was loaded from, else its id.
template <class T>
std::string display_name(const Handle<T>& handle) {
    const std::optional<AssetPath>* path = handle.path();
    return path != nullptr && *path ? (*path)->to_string() : debug_string(handle.id().value());
}

}  // namespace render_platform::app
