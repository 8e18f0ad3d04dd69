#pragma once

// The scene's referenced files requested from, and taken out of, the asset
// server: one `BinaryAsset` load per file, its bytes moved out of the store.

#include <zirivirid/loader/binary_asset.hpp>

#include <rararerud/loader/remote_assets.hpp>
#include <render_platform/app/asset_server.hpp>
#include <render_platform/app/assets.hpp>

#include <memory>

namespace zirivirid::io::tsd {

using BinaryHandle = render_platform::app::Handle<loader::BinaryAsset>;
using BinaryLoadError = std::shared_ptr<const render_platform::app::AssetLoadError>;

struct BinaryHandleHash {
    std::size_t operator()(const BinaryHandle& handle) const noexcept {
        return render_platform::app::AssetIdHash{}(handle.id());
    }
};

using BinaryRequests = rararerud::loader::BatchBinaryRequester<BinaryHandle, BinaryLoadError, BinaryHandleHash>;

/// Requests files of one asset source; the server gives the same handle
/// for a file already loading, so each file is read once.
class AssetServerWarp final : public rararerud::loader::RemoteAssetServer<BinaryHandle> {
public:
    AssetServerWarp(render_platform::app::AssetSourceId source, render_platform::app::AssetServer asset_server)
        : source_(std::move(source)), asset_server_(std::move(asset_server)) {}
    BinaryHandle load(const std::filesystem::path& path) override;

private:
    render_platform::app::AssetSourceId source_;
    render_platform::app::AssetServer asset_server_;
};

/// Hands over finished reads: the bytes once (removed from the store), the
/// server's error, or not yet.
class BinaryAssetOwner final : public rararerud::loader::AssetOwner<BinaryHandle, BinaryLoadError> {
public:
    BinaryAssetOwner(render_platform::app::Assets<loader::BinaryAsset>& assets, const render_platform::app::AssetServer& asset_server)
        : assets_(&assets), asset_server_(&asset_server) {}
    rararerud::loader::TakeResult<BinaryLoadError> take(const BinaryHandle& handle) override;

private:
    render_platform::app::Assets<loader::BinaryAsset>* assets_;
    const render_platform::app::AssetServer* asset_server_;
};

}  // namespace zirivirid::io::tsd
