/*
 * Checks which pixel buffers become an image and how changes to a client's image set turn into
 * asset commands. The sync test adds, edits and releases images through an ImageAssetSet held in
 * the state registry, and the flush helper runs ImageAssetSyncSystem over that registry and turns
 * the commands into short strings. A flush uses up the pending statuses, so each expectation
 * depends on the edits since the flush before it.
 */
#include <vorrik_render/asset/asset_set.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrik_render::asset {
namespace {

using image::Image;
using image::ImageError;

TEST(ImageFromPixels, ChecksDimensionsThenSizeThenChannels) {
    struct Case {
        std::uint32_t width, height;
        std::uint8_t channels;
        std::size_t bytes;
        const char* text;
    };
    // The expected size is width * height * channels: 2 * 2 * 3 = 12, so 11 bytes are refused. The
    // 2-channel row has its right 8 bytes and the 0x5 row its right 0 bytes, so those two get past
    // the size check and fail on their own rule.
    const std::vector<Case> cases{
        {2, 2, 3, 11, "Pixel data size mismatch for 2x2 image with 3 channels: expected 12 bytes, got 11 bytes"},
        {2, 2, 2, 8, "Image must have 3 (RGB) or 4 (RGBA) channels, got 2"},
        {0, 5, 3, 0, "Image dimensions must be non-zero, got 0x5"},
        // A wrong size is reported before a wrong channel count.
        {1, 1, 5, 4, "Pixel data size mismatch for 1x1 image with 5 channels: expected 5 bytes, got 4 bytes"},
    };
    for (const Case& c : cases) {
        const auto made = Image::from_pixels(std::vector<std::uint8_t>(c.bytes), c.width, c.height, c.channels, true, false);
        ASSERT_TRUE(std::holds_alternative<ImageError>(made)) << c.text;
        EXPECT_EQ(std::get<ImageError>(made).text(), c.text);
    }
    // The two flags get opposite values, so a mix-up of is_srgb and keep_in_cpu would show below.
    const auto made = Image::from_pixels({1, 2, 3, 4, 5, 6}, 2, 1, 3, false, true);
    const Image& rgb = std::get<Image>(made);
    EXPECT_EQ(rgb.pixels->layout, image::PixelLayout::Rgb8);
    EXPECT_EQ(rgb.pixels->bytes, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_FALSE(rgb.is_srgb);
    EXPECT_TRUE(rgb.keep_in_cpu);
    EXPECT_FALSE(rgb.atlas.has_value());
}

// The value lands in bytes[0], which flush prints after the "v", so it marks which state of the
// image was sent.
Image grey(std::uint8_t value) { return std::get<Image>(Image::from_pixels({value, value, value}, 1, 1, 3, true, false)); }

/// The asset commands of one flush: "create 0 v7", "update 1 v3", "remove 2".
std::vector<std::string> flush(framework::state::ClientStateRegistry& states) {
    command::CommandList out;
    ImageAssetSyncSystem{}.flush(states, out);
    std::vector<std::string> made;
    if (out.empty()) return made;
    EXPECT_EQ(out.size(), 1U);
    for (const auto& cmd : dynamic_cast<AssetCommands&>(*out.front()).commands) {
        if (const auto* create = dynamic_cast<const CreateAsset<Image>*>(cmd.get())) {
            made.push_back("create " + std::to_string(create->id.id) + " v" + std::to_string(create->asset.pixels->bytes[0]));
        } else if (const auto* update = dynamic_cast<const UpdateAsset<Image>*>(cmd.get())) {
            made.push_back("update " + std::to_string(update->id.id) + " v" + std::to_string(update->asset.pixels->bytes[0]));
        } else if (const auto* remove = dynamic_cast<const RemoveAsset<Image>*>(cmd.get())) {
            made.push_back("remove " + std::to_string(remove->id.id));
        }
    }
    return made;
}

TEST(ImageAssetSync, StatusesBecomeOneCommandPerImage) {
    framework::state::ClientStateRegistry states;
    ASSERT_FALSE(states.register_state(ImageAssetSet{}).has_value());
    auto& set = states.expect_mut<ImageAssetSet>();

    Handle<Image> kept = set.add(grey(1));
    set.get_mut(kept->id())->pixels->bytes[0] = 7;
    Handle<Image> gone_early = set.add(grey(2));
    gone_early.reset();
    Handle<Image> untracked = set.add_untracked(grey(3));
    // Ids follow the order of adding: kept is 0, gone_early 1, untracked 2. An edit before the
    // first flush stays part of the create, which carries 7 and not 1, and an image added and
    // released between flushes sends nothing.
    EXPECT_EQ(flush(states), std::vector<std::string>{"create 0 v7"});
    EXPECT_TRUE(flush(states).empty());

    set.get_mut(untracked->id())->pixels->bytes[0] = 9;
    set.get_mut(kept->id())->pixels->bytes[0] = 8;
    // Commands come in id order, although image 2 was edited first.
    EXPECT_EQ(flush(states), (std::vector<std::string>{"update 0 v8", "update 2 v9"}));

    // A change and the release in one frame send only the removal.
    set.get_mut(kept->id())->pixels->bytes[0] = 4;
    kept.reset();
    EXPECT_EQ(flush(states), std::vector<std::string>{"remove 0"});
    EXPECT_EQ(set.get(0), nullptr);
    EXPECT_EQ(set.len(), 1U);
}

TEST(ImageAssetSync, IdsPrintAsTheirDebugForm) { EXPECT_EQ(Id<Image>{5}.debug(), "Id { id: 5 }"); }

}  // namespace
}  // namespace vorrik_render::asset
