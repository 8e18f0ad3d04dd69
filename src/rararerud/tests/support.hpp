#pragma once

// Scene files written to a scratch directory, read back through the loaders.

#include "test_support/pendulum_urdf.hpp"

#include <rararerud/loader.hpp>

#include <common_compiler/error.hpp>

#include <test_support/png_files.hpp>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararerud::testing {

namespace fs = std::filesystem;

/// The load's error text, or "loaded".
template <class F>
std::string error_of(F&& load) {
    try {
        load();
    } catch (const common_compiler::LoadError& failure) {
        return failure.what();
    }
    return "loaded";
}

// A two-link pendulum on a fixed base: a swings about y at the origin, b
// about x 1 m below a's origin.
inline constexpr std::string_view kPendulum = test_support::kPendulumUrdf;

inline tarquen_scene_descriptor::World pendulum_world(float timestep) {
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(kPendulum.data()), kPendulum.size());
    auto world = loader::TsdLoaderFromBuf{std::nullopt, bytes, loader::SceneFormat::Urdf}.try_load();
    world.simulate_option.timestep = timestep;
    world.hierarchy.bodies.at(0).free.reset();
    return world;
}

/// A fresh directory, removed with its contents when the fixture ends.
class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (fs::temp_directory_path() / "rararerud-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() { fs::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const fs::path& path() const { return path_; }

    fs::path write(const fs::path& relative, std::string_view text) const {
        return write(relative, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    fs::path write(const fs::path& relative, std::span<const std::uint8_t> bytes) const {
        fs::create_directories((path_ / relative).parent_path());
        std::ofstream(path_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path_ / relative;
    }

private:
    fs::path path_;
};

using common_compiler::test::png_bytes;

/// The binary height-field layout: rows, columns, samples.
inline std::vector<std::uint8_t> hfield_bytes(std::int32_t rows, std::int32_t cols, const std::vector<float>& samples) {
    std::vector<std::uint8_t> out(8 + 4 * samples.size());
    std::memcpy(out.data(), &rows, 4);
    std::memcpy(out.data() + 4, &cols, 4);
    // An empty vector's data() may be null, which memcpy may not be given.
    if (!samples.empty()) std::memcpy(out.data() + 8, samples.data(), 4 * samples.size());
    return out;
}

}  // namespace rararerud::testing
