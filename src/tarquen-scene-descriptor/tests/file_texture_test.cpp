#include <tarquen_scene_descriptor/visual/file_texture.hpp>

#include <gtest/gtest.h>

namespace tarquen_scene_descriptor::visual {
namespace {

TEST(FileTexture, IsAnUncompressedSrgbPlaneOfItsFileWithTheMipmapsAsked) {
    for (const bool mipmaps : {false, true}) {
        const Texture texture = file_texture("wood", "textures/wood.png", mipmaps);
        EXPECT_EQ(texture.name, "wood");
        EXPECT_EQ(texture.source, (TextureSource{TextureSource::File{"textures/wood.png"}}));
        EXPECT_EQ(texture.type_, TextureType::D2);
        EXPECT_EQ(texture.color_space, ColorSpace::Srgb);
        EXPECT_EQ(texture.gen_mipmaps, mipmaps);
        EXPECT_FALSE(texture.compress);
        EXPECT_FALSE(texture.grid_size.has_value());
    }
}

}  // namespace
}  // namespace tarquen_scene_descriptor::visual
