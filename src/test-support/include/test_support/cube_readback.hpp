#pragma once

// Texels of one face and level of an rgba16float cube the render step holds,
// read back as floats, for the environment-lighting tests.

#include <render_platform/app/assets.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/app/world.hpp>
#include <render_platform/render/image.hpp>
#include <render_platform/render/render_assets.hpp>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace render_platform::render::testing {

/// RGBA floats, row by row; empty when the image has no GPU copy.
inline std::vector<float> read_cube_level(app::World& world, const app::Handle<Image>& handle, std::uint32_t face, std::uint32_t mip) {
    auto assets = world.resource_mut<RenderAssets>();
    const gpu::Image* image = assets.bypass_change_detection().image(world.resource<app::Assets<Image>>(), handle.id());
    if (image == nullptr) return {};
    const gpu::Outcome<gpu::ImageData> read = assets.bypass_change_detection().context().read_image(*image, face, mip);
    EXPECT_TRUE(read.ok());
    if (!read.ok()) return {};
    EXPECT_EQ(read.value().format, gpu::Format::rgba16_float);
    std::vector<std::uint16_t> halves(read.value().bytes.size() / 2);
    std::memcpy(halves.data(), read.value().bytes.data(), halves.size() * 2);
    std::vector<float> texels;
    texels.reserve(halves.size());
    for (const std::uint16_t half : halves) texels.push_back(static_cast<float>(std::bit_cast<_Float16>(half)));
    return texels;
}

}  // namespace render_platform::render::testing
