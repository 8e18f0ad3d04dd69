// Checks and small operations of the visual records.

#include "tarquen_scene_descriptor/visual/color.hpp"
#include "tarquen_scene_descriptor/visual/gaussian_splat.hpp"
#include "tarquen_scene_descriptor/visual/material.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace tarquen_scene_descriptor::visual;

// The colour itself is thrown away, as only the message matters. An exception of another type is
// not caught here and fails the test.
std::string color_error(const std::array<float, 4>& rgba) {
    try {
        Color::make(rgba);
        return "";
    } catch (const ColorRangeError& e) {
        return e.what();
    }
}

TEST(Color, ComponentsOutsideZeroToOneAreRefused) {
    EXPECT_EQ(color_error({0, 1, 0.5f, 1}), "");
    EXPECT_EQ(color_error({0.5f, 1.5f, 0, 1}), "Color must be in the range 0.0..=1.0:[0.5, 1.5, 0.0, 1.0]");
    EXPECT_EQ(color_error({-0.25f, 0, 0, 1}), "Color must be in the range 0.0..=1.0:[-0.25, 0.0, 0.0, 1.0]");
    // NaN compares false with both bounds, so a check written as "below 0 or above 1" would let it
    // through; it has to be refused as well.
    EXPECT_EQ(color_error({NAN, 0, 0, 1}), "Color must be in the range 0.0..=1.0:[NaN, 0.0, 0.0, 1.0]");
}

TEST(GaussianSplat, ValidateRulesInOrder) {
    struct Case {
        void (*edit)(GaussianSplat&);
        const char* expected;
    };
    // Each edit is applied to a fresh splat that is valid apart from its change, so cases cannot
    // affect one another. Opacity 0 is allowed, while 1.0000001f, the next float above 1, is not.
    // Group 7 is the last one accepted.
    const Case cases[] = {
        {[](GaussianSplat&) {}, ""},
        {[](GaussianSplat& s) { s.asset.clear(); }, "Gaussian splat asset name must not be empty."},
        {[](GaussianSplat& s) { s.opacity = 0; }, ""},
        {[](GaussianSplat& s) { s.opacity = 1.0000001f; }, "Gaussian splat opacity must be finite and in [0, 1]."},
        {[](GaussianSplat& s) { s.opacity = NAN; }, "Gaussian splat opacity must be finite and in [0, 1]."},
        {[](GaussianSplat& s) {
             // Two rules are broken at once to pin the order: the multiplier is reported before
             // the per-axis scale.
             s.splat_scale = 0;
             s.scale.y() = 0;
         },
         "Gaussian splat scale multiplier must be finite and positive."},
        {[](GaussianSplat& s) { s.scale.y() = 0; }, "Gaussian splat scale must contain finite positive values."},
        {[](GaussianSplat& s) { s.scale.z() = INFINITY; }, "Gaussian splat scale must contain finite positive values."},
        {[](GaussianSplat& s) { s.group = 7; }, ""},
        {[](GaussianSplat& s) { s.group = 8; }, "Gaussian splat group must be smaller than 8."},
    };
    for (const Case& c : cases) {
        GaussianSplat splat;
        splat.asset = "cloud";
        c.edit(splat);
        EXPECT_EQ(splat.validate().value_or(""), c.expected);
    }
    // A default splat is not valid by itself, because its asset name starts empty; the cases above
    // therefore set one first.
    EXPECT_EQ(GaussianSplat{}.validate(), "Gaussian splat asset name must not be empty.");
}

TEST(GaussianCloudSource, ExtensionIsPlyOrGcloudInAnyCase) {
    // Only the last extension counts, so "scan.tar.gcloud" passes, and a trailing slash does not
    // hide it.
    for (const char* path : {"a/scan.PLY", "scan.tar.gcloud", "dir/x.ply/"}) {
        EXPECT_FALSE((GaussianCloudSource{path, std::nullopt}.validate())) << path;
    }
    // ".ply" is a file name that starts with a dot and has no extension, and in "scan.ply.bak" the
    // last extension is .bak.
    for (const char* path : {".ply", "scan.ply.bak", "scan.", "scan"}) {
        EXPECT_EQ((GaussianCloudSource{path, std::nullopt}.validate()),
                  "Gaussian cloud path '" + std::string(path) + "' must use .ply or .gcloud extension.");
    }
    EXPECT_EQ(GaussianCloudSource{}.validate(), "Gaussian cloud path must not be empty.");
}

TEST(Material, NormalMapComesFromANormalRoleLayer) {
    Material material;
    EXPECT_FALSE(material.use_normal_map());
    // None of these roles supplies normals, so even four textured layers leave the result false.
    for (MaterialRole role : {MaterialRole::Rgb, MaterialRole::Orm, MaterialRole::Emissive, MaterialRole::Rgba}) {
        material.layers.push_back({"t", role});
    }
    EXPECT_FALSE(material.use_normal_map());
    // The layer names no texture and still counts: the role decides, not the presence of a
    // texture.
    material.layers.push_back({std::nullopt, MaterialRole::DetailNormal});
    EXPECT_TRUE(material.use_normal_map());
}

}  // namespace
