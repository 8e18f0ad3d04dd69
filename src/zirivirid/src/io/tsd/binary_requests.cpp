/*
 * Requests binary files from one fixed asset source and later hands over their bytes.
 */
#include <zirivirid/io/tsd/binary_requests.hpp>

#include <vorrik_utils/error.hpp>

namespace zirivirid::io::tsd {

namespace rp = render_platform::app;

BinaryHandle AssetServerWarp::load(const std::filesystem::path& path) {
    return asset_server_.load<loader::BinaryAsset>(rp::AssetPath(path).with_source(source_));
}

// Reports a failure or NotYet from the load state first. The asset is removed from the store, so a
// handle yields its bytes once; a handle without a load state goes straight to the store.
rararerud::loader::TakeResult<BinaryLoadError> BinaryAssetOwner::take(const BinaryHandle& handle) {
    const std::optional<rp::LoadState> state = asset_server_->get_load_state(handle);
    if (state) {
        if (const auto* failed = std::get_if<rp::Failed>(&*state)) return failed->error;
        if (!std::holds_alternative<rp::Loaded>(*state)) return rararerud::loader::NotYet{};
    }
    std::optional<loader::BinaryAsset> asset = assets_->remove(handle.id());
    if (!asset) vorrik_utils::panic("asset must be exist if load state is Loaded");
    return std::move(asset->bytes);
}

}  // namespace zirivirid::io::tsd
