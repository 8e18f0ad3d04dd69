#pragma once

// Any file read whole as raw bytes: the meshes and height fields a scene
// names reach the compiler this way, whatever their extension.

#include <render_platform/app/asset_server.hpp>

#include <common_compiler/file_source.hpp>

namespace zirivirid::loader {

struct BinaryAsset {
    common_compiler::Bytes bytes;
};

/// Serves every `BinaryAsset` request. A path that is not a regular file (a
/// fifo, a device, a folder) is refused, since reading it may never end.
class BianryAssetLoader final : public render_platform::app::AssetLoader<BinaryAsset> {
public:
    BinaryAsset load(render_platform::app::Reader& reader, render_platform::app::LoadContext& context) const override;
};

}  // namespace zirivirid::loader
