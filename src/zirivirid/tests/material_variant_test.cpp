/*
 * Checks colour packing and the UV transforms of material variants on small worked cases. The UV
 * tests send points through the returned transform and compare where they land, which pins the
 * order of composition. `stretched()` flips and offsets as well as scales, so a swapped order
 * lands elsewhere.
 */
#include <zirivirid/io/render/material_variant.hpp>

#include <Eigen/Geometry>
#include <gtest/gtest.h>

namespace zirivirid::io::render {
namespace {

// u' = 2u + 0.25, v' = -3v + 0.5
UvTransform stretched() { return (UvTransform() << 2, 0, 0.25f, 0, -3, 0.5f).finished(); }

Eigen::Vector2f apply(const UvTransform& t, Eigen::Vector2f uv) { return t * uv.homogeneous(); }

TEST(MaterialVariant, ColoursPackToRoundedClampedBytes) {
    // 0.5 * 255 = 127.5 rounds up to 128.
    EXPECT_EQ(pack_srgba8({0.5f, 0.0f, 1.0f, 1.0f}), (Srgba8{128, 0, 255, 255}));
    // 0.998 * 255 = 254.49 rounds down to 254; inputs outside 0..1 clamp to 0 or 255.
    EXPECT_EQ(pack_srgba8({-0.2f, 1.7f, 0.998f, 0.001f}), (Srgba8{0, 255, 254, 0}));
    // 0.5 and 0.501 are one byte apart only after 0.502.
    EXPECT_EQ(pack_srgba8({0.5f, 0.5f, 0.5f, 1}), pack_srgba8({0.501f, 0.5f, 0.5f, 1}));
    EXPECT_NE(pack_srgba8({0.5f, 0.5f, 0.5f, 1}), pack_srgba8({0.504f, 0.5f, 0.5f, 1}));
}

TEST(MaterialVariant, ScalingActsBeforeTheMaterialsOwnTransform) {
    const UvTransform scaled = scale_uv(stretched(), 4, 6);
    // (1, 1) scales to (4, 6), then maps to (8.25, -17.5); the reverse order would give (9, -15).
    EXPECT_TRUE(apply(scaled, {1, 1}).isApprox(apply(stretched(), {4, 6})));
    EXPECT_TRUE(apply(scaled, {0, 0}).isApprox(Eigen::Vector2f(0.25f, 0.5f)));
}

TEST(MaterialVariant, AtlasTilesGoColumnFirstAndRowsAreNotWrapped) {
    struct Case {
        std::uint32_t columns, rows, world;
        float column, row;
    };
    // Column is world % columns and row is world / columns: world 5 in a 2x2 atlas gives column 1,
    // row 2, so its tile starts at v = 1, past the last row.
    const Case cases[] = {
        {2, 3, 0, 0, 0}, {2, 3, 1, 1, 0}, {2, 3, 4, 0, 2}, {3, 2, 4, 1, 1}, {1, 1, 0, 0, 0}, {2, 2, 5, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << "x" << c.rows << " world " << c.world);
        const UvTransform tile = atlas_tile_uv(UvTransform::Identity(), c.columns, c.rows, c.world);
        const Eigen::Vector2f size(1.0f / static_cast<float>(c.columns), 1.0f / static_cast<float>(c.rows));
        const Eigen::Vector2f low(c.column * size.x(), c.row * size.y());
        // isApprox is relative, so a tile at the origin has to give exactly zero here.
        EXPECT_TRUE(apply(tile, {0, 0}).isApprox(low));
        EXPECT_TRUE(apply(tile, {1, 1}).isApprox(low + size));
        // The tile first, then the material's transform.
        const UvTransform both = atlas_tile_uv(stretched(), c.columns, c.rows, c.world);
        EXPECT_TRUE(apply(both, {0.5f, 0.25f}).isApprox(apply(stretched(), apply(tile, {0.5f, 0.25f}))));
    }
}

}  // namespace
}  // namespace zirivirid::io::render
