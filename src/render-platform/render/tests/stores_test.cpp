/*
 * Runs a whole app frame by frame and checks that a change to an asset store is seen by a system
 * of the render step within the same update. The record system turns each event into a word in a
 * SeenEvents resource, which the test reads and clears between updates. The sequence is add, idle,
 * modify and drop, and each step relies on the handle left by the one before. A separate test
 * covers the byte count that Image::from_pixels demands.
 */
#include <render_platform/render/image.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/render_plugin.hpp>
#include <render_platform/render/storage_buffer.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>

#include <vorrik_utils/error.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render_platform::render {
namespace {

using app::AssetEvent;

// What a system of the render step sees of one store's events, per frame.
template <class T>
struct SeenEvents {
    // Grows over frames until the test clears it, so leftovers would show up in the next
    // comparison.
    std::vector<std::string> kinds;
};

// Whatever is neither Added nor Modified is recorded as "removed".
template <class T>
void record(app::EventReader<AssetEvent<T>> reader, app::ResMut<SeenEvents<T>> seen) {
    for (const AssetEvent<T>& event : reader.read()) {
        seen->kinds.push_back(event.template is<typename AssetEvent<T>::Added>()      ? "added"
                              : event.template is<typename AssetEvent<T>::Modified>() ? "modified"
                                                                                      : "removed");
    }
}

template <class T>
void expect_store_events_reach_the_render_step(T first, T second) {
    app::App app;
    app.add_plugins(RenderPlugin());
    app.world().init_resource<SeenEvents<T>>();
    app.add_systems(app::Render{}, app::system("test::record", &record<T>));
    // This reference is held across the updates, so the list is emptied in place and the resource
    // must not be replaced meanwhile.
    auto& seen = app.world().resource_mut<SeenEvents<T>>().bypass_change_detection().kinds;

    app::Handle<T> handle = app.world().resource_mut<app::Assets<T>>().bypass_change_detection().add(std::move(first));
    app.update();
    EXPECT_EQ(seen, std::vector<std::string>{"added"});
    seen.clear();

    // A frame without changes: an event must not be delivered twice.
    app.update();
    EXPECT_TRUE(seen.empty());

    *app.world().resource_mut<app::Assets<T>>().bypass_change_detection().get_mut(handle) = std::move(second);
    app.update();
    EXPECT_EQ(seen, std::vector<std::string>{"modified"});
    seen.clear();

    // Drops the only handle the test holds, which is what removes the asset; nothing is taken from
    // the store by hand.
    handle = {};
    app.update();
    EXPECT_EQ(seen, std::vector<std::string>{"removed"});
}

TEST(Stores, ImageMaterialAndStorageBufferChangesReachTheRenderStepOfTheSameFrame) {
    expect_store_events_reach_the_render_step(Image::target(2, 2), Image::target(4, 4));
    StandardMaterial red;
    red.base_color = {1, 0, 0, 1};
    expect_store_events_reach_the_render_step(StandardMaterial{}, red);
    expect_store_events_reach_the_render_step(ShaderStorageBuffer{{1, 2, 3, 4}}, ShaderStorageBuffer{{5, 6, 7, 8}});
}

TEST(Stores, ImageFromPixelsChecksTheSize) {
    const Image image = Image::from_pixels(2, 1, TextureFormat::r32_float, std::vector<std::uint8_t>(8));
    EXPECT_EQ(image.byte_size(), 8u);
    try {
        // Four texels of 8 bytes need 32, so 31 is one byte short.
        Image::from_pixels(2, 2, TextureFormat::rgba16_float, std::vector<std::uint8_t>(31));
        ADD_FAILURE();
    } catch (const vorrik_utils::Error& error) {
        EXPECT_EQ(std::string(error.what()), "image of 2x2 rgba16float texels needs 32 bytes, got 31");
    }
    // Zero width needs zero bytes, which the empty data matches, so the size itself has to be
    // refused.
    EXPECT_THROW(Image::from_pixels(0, 3, TextureFormat::rgba8_unorm, {}), vorrik_utils::Error);
}

}  // namespace
}  // namespace render_platform::render
