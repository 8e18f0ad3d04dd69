#pragma once

// Scene files written for one test, and an asset source over them that notes
// every file it opens and can hold the opens back.

#include <render_platform/app/asset_io.hpp>
#include <test_support/mesh_files.hpp>
#include <test_support/png_files.hpp>
#include <test_support/scratch_directory.hpp>

#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirivirid::testing {

namespace fs = std::filesystem;

inline constexpr std::string_view kInertial =
    R"(<inertial><mass value="1"/><inertia ixx="1" iyy="1" izz="1" ixy="0" ixz="0" iyz="0"/></inertial>)";

/// A free base whose visual is `mesh`, with `arms` hinged links below it.
inline std::string robot(const std::string& mesh, int arms) {
    std::string out = "<robot name=\"r\"><link name=\"base\">" + std::string(kInertial) +
                      "<visual><geometry><mesh filename=\"" + mesh + "\"/></geometry></visual></link>";
    for (int i = 0; i < arms; ++i) {
        const std::string name = "arm" + std::to_string(i);
        out += "<link name=\"" + name + "\">" + std::string(kInertial) + "</link><joint name=\"j" + std::to_string(i) +
               "\" type=\"revolute\"><parent link=\"" + (i == 0 ? std::string("base") : "arm" + std::to_string(i - 1)) +
               "\"/><child link=\"" + name +
               "\"/><axis xyz=\"0 1 0\"/><limit lower=\"-1\" upper=\"1\" effort=\"1\" velocity=\"1\"/></joint>";
    }
    return out + "</robot>";
}

inline std::string stl_cube() {
    const common_compiler::Bytes stl = common_compiler::test::stl_binary(common_compiler::test::unit_cube());
    return std::string(stl.begin(), stl.end());
}

/// The files below `root`, noting every path opened.
class RecordingReader final : public render_platform::app::AssetReader {
public:
    explicit RecordingReader(fs::path root) : files_(std::move(root)) {}
    std::unique_ptr<render_platform::app::Reader> read(const fs::path& path) const override {
        {
            const std::lock_guard lock(mutex_);
            ++opened_[path];
        }
        gate_.wait();
        return files_.read(path);
    }
    bool exists(const fs::path& path) const override { return files_.exists(path); }
    std::optional<fs::path> local_path(const fs::path& path) const override { return files_.local_path(path); }
    std::map<fs::path, int> opened() const {
        const std::lock_guard lock(mutex_);
        return opened_;
    }
    /// Holds every open until `release`.
    void hold() { gate_ = held_.get_future().share(); }
    void release() { held_.set_value(); }

private:
    render_platform::app::FileAssetReader files_;
    mutable std::mutex mutex_;
    mutable std::map<fs::path, int> opened_;
    std::promise<void> held_;
    std::shared_future<void> gate_ = [] {
        std::promise<void> open;
        open.set_value();
        return open.get_future().share();
    }();
};

/// A fresh folder for the files of one test.
struct SceneFiles {
    fs::path write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((dir / relative).parent_path());
        std::ofstream(dir / relative, std::ios::binary) << text;
        return dir / relative;
    }
    vorrik_utils::testing::ScratchDirectory dir;
};

/// robots/a.json including robots/bot.urdf, whose base is a cube mesh at
/// robots/meshes/cube.stl, with `arms` hinged links; its floor is a height
/// field from robots/terrain/ground.png.
inline void write_included_robot(const SceneFiles& files, int arms) {
    files.write("robots/meshes/cube.stl", stl_cube());
    files.write("robots/bot.urdf", robot("meshes/cube.stl", arms));
    const std::vector<std::uint8_t> png = common_compiler::test::png_bytes(3, {0, 40, 80, 120, 160, 200, 240, 255, 10});
    files.write("robots/terrain/ground.png", std::string(png.begin(), png.end()));
    files.write("robots/a.json", R"({"includes": [{"path": "bot.urdf", "name": "bot", "position": [0, 0, 1]}],
  "tsd": {"name": "s", "assets": {"hfields": {"ground": {"ncol": 3, "nrow": 3, "size": [2, 2], "height_scale": 0.5,
                                                          "source_type": {"Path": {"path": "terrain/ground.png"}}}}},
          "hierarchy": {"geoms": [{"name": "floor", "shape": "HField", "hfield": "ground"}]}}})");
}

}  // namespace zirivirid::testing
