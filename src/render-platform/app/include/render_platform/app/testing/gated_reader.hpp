#pragma once

// An asset source for tests of loads still running: files below a folder,
// each opened only once the test releases the gate.

#include <render_platform/app/asset_io.hpp>

#include <filesystem>
#include <future>
#include <memory>

namespace render_platform::app::testing {

class GatedReader final : public AssetReader {
public:
    GatedReader(std::filesystem::path root, std::shared_future<void> open) : files_(std::move(root)), open_(std::move(open)) {}
    std::unique_ptr<Reader> read(const std::filesystem::path& path) const override {
        open_.wait();
        return files_.read(path);
    }

private:
    FileAssetReader files_;
    std::shared_future<void> open_;
};

}  // namespace render_platform::app::testing
