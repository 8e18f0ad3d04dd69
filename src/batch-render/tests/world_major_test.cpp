/*
 * Renders the same scene on one device and on three and requires the host arrays to match byte for
 * byte. `draw` builds a fresh `BatchWorld` for each run, so the two share nothing but the case's
 * mode and tile size. The parameter list repeats this over the modes with mostly non-square tiles,
 * where swapping width and height would show.
 */
#include "batch_world_fixture.hpp"

#include <render_platform/render/light.hpp>

#include <cmath>
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace batch_render::testing {
namespace {

struct Case {
    BatchRenderMode mode;
    std::uint32_t width, height;
    // GoogleTest finds this by argument-dependent lookup and prints a failing case as "Rgb 128 x
    // 96" instead of raw bytes.
    friend void PrintTo(const Case& c, std::ostream* out) { *out << types::name_of(c.mode) << " " << c.width << " x " << c.height; }
};

constexpr std::size_t kWorlds = 11;  // four tile rows of three: the last row part empty, bands of unequal height

/// The host arrays of three frames of `kWorlds` worlds, each a lit sphere and
/// a box at places and colours of their own, on `shards` devices.
std::vector<std::byte> draw(std::uint32_t shards, const Case& c) {
    BatchWorld batch;
    batch.start(shards);
    const auto sphere = batch.mesh(rr::Mesh::uv_sphere(0.6f, 24, 12));
    const auto box = batch.mesh(rr::Mesh::cuboid(0.5f, 0.5f, 0.5f));
    for (std::size_t w = 0; w < kWorlds; ++w) {
        const auto k = static_cast<float>(w);
        rr::StandardMaterial paint;
        // Both varying channels stay within 0 to 1 across the worlds: red climbs from 0.2 to 0.9
        // and green falls from 0.9 to 0.4. A world written to another's place therefore changes
        // the bytes.
        paint.base_color = Eigen::Vector4f(0.2f + 0.07f * k, 0.9f - 0.05f * k, 0.5f, 1.0f);
        const auto lit = batch.assets<rr::StandardMaterial>().add(std::move(paint));
        batch.spawn_camera_copy(w, 0, c.width, c.height, c.mode, looking_down({0, 4.0f, 0}));
        batch.spawn_mesh_copy(w, 0, sphere, app::Transform::from_xyz(-0.8f + 0.15f * k, 0.1f * k, 0.3f), 0, lit);
        batch.spawn_mesh_copy(w, 1, box, app::Transform::from_xyz(0.9f, 0.5f, -0.6f + 0.1f * k), 0, batch.material({0.1f * k, 0.3f, 0.8f}));
    }
    app::Transform sun;
    sun.rotation = Eigen::Quaternionf::FromTwoVectors(Eigen::Vector3f::UnitZ(), Eigen::Vector3f(0.4f, 1.0f, 0.7f).normalized());
    batch.world().spawn(rr::DirectionalLight{Eigen::Vector3f::Ones(), 3000.0f}, sun);
    batch.frames(3);
    EXPECT_EQ(batch.host().outputs.size(), 1u);
    // The `ASSERT_` macros need a void function, so a missing output is recorded by the
    // expectation above and leaves here as an empty vector. If both runs came back empty their
    // sizes would agree, but the test has already failed.
    if (batch.host().outputs.empty()) return {};
    const auto bytes = batch.host().outputs[0].bytes;
    // Four bytes per channel in every mode; `Rgb` at 128 x 96 gives 11 * 128 * 96 * 3 * 4 =
    // 1622016.
    EXPECT_EQ(bytes.size(), kWorlds * c.width * c.height * types::channel_count(c.mode) * 4);
    batch.expect_validation_clean();
    // Copied out because `batch` is destroyed on return.
    return {bytes.begin(), bytes.end()};
}

class WorldMajorTest : public ::testing::TestWithParam<Case> {};

TEST_P(WorldMajorTest, ShardsWriteTheWorldMajorBytesOfTheComputePass) {
    const Case c = GetParam();
    const std::vector<std::byte> computed = draw(1, c);
    const std::vector<std::byte> written = draw(3, c);
    // Must stop the test on a mismatch, since the loop below indexes `written` up to the size of
    // `computed`.
    ASSERT_EQ(written.size(), computed.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < computed.size(); ++i) differing += written[i] != computed[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << computed.size() << " bytes";
    // Shaded colours, so the conversion of many bytes is compared.
    if (types::has_color(c.mode) && c.mode != BatchRenderMode::Segmentation) {
        std::set<float> values;
        for (std::size_t at = 0; at + 4 <= computed.size(); at += 4) {
            float value = 0;
            std::memcpy(&value, computed.data() + at, 4);
            // NaN would break the ordering `std::set` relies on, and the upper limit keeps depths
            // beyond 1 in `RgbDepth` from counting as colours.
            if (std::isfinite(value) && value <= 1.0f) values.insert(value);
        }
        EXPECT_GT(values.size(), 64u);
    }
}

INSTANTIATE_TEST_SUITE_P(ModesAndTiles, WorldMajorTest,
                         ::testing::Values(Case{BatchRenderMode::Rgb, 128, 96}, Case{BatchRenderMode::Rgba, 24, 40},
                                           Case{BatchRenderMode::RgbDepth, 128, 96}, Case{BatchRenderMode::RgbDepth, 24, 40},
                                           Case{BatchRenderMode::LinearUnnormalizedDepth, 128, 96},
                                           Case{BatchRenderMode::LinearUnnormalizedDepth, 32, 32}, Case{BatchRenderMode::Segmentation, 128, 96},
                                           Case{BatchRenderMode::Segmentation, 24, 40}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so the `PrintTo` text with its spaces won't do; this
                             // gives "Rgb_128x96".
                             return std::string(types::name_of(info.param.mode)) + "_" + std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

}  // namespace
}  // namespace batch_render::testing
