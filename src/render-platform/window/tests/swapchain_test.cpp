/*
 * Tests `Swapchain` against a real window: acquiring, presenting, resizing, and the choice of
 * present mode. `draw_clear` is the common path: it acquires an image, clears it, reads it back
 * and presents it in one frame, so a test can compare the colour asked for, the image's bytes and
 * the screen. Each test makes its window before its swapchain as locals, so the swapchain goes
 * first and both are gone when `TearDown` looks at the validation messages.
 */
#include "window_fixture.hpp"

#include <render_platform/gpu/frame.hpp>

#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace render_platform::window::testing {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Decodes an sRGB byte to linear light, since clear values for an sRGB image are linear. 64 is
// 0.251 encoded and about 0.051 linear; 10 is 0.039, below the threshold, and takes the straight
// part to about 0.003.
float linear(std::uint8_t encoded) {
    const float c = encoded / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Allows one step per channel, for the rounding on the way to linear and back.
bool near(const Rgb& a, const Rgb& b) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 1) return false;
    return true;
}

class SwapchainTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        context = presenting_context();
    }
    void TearDown() override {
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    /// Clears the next image to the linear value of the sRGB `colour`, reads it back and presents it.
    gpu::ImageData draw_clear(Swapchain& swapchain, const Rgb& colour) {
        std::optional<SwapchainImage> image = swapchain.acquire();
        EXPECT_TRUE(image.has_value());
        // Filled by the read callback, so it is declared outside the frame's block and outlives
        // the poll that may run the callback.
        std::optional<gpu::ImageData> read;
        {
            gpu::Frame frame = context->begin_frame();
            frame.add_pass("clear", [&](gpu::CommandRecorder& commands) {
                const gpu::ColorAttachment target{image->image.view(),
                                                  VkClearColorValue{{linear(colour[0]), linear(colour[1]), linear(colour[2]), 1.0f}}};
                // The pass draws nothing: beginning it with a clear value is what fills the image.
                commands.begin_rendering(gpu::RenderingDesc{std::span(&target, 1)});
                commands.end_rendering();
            });
            // The read is added before `present`, which takes the frame with all that was recorded
            // in it.
            frame.read_image(image->image, 0, [&](gpu::Outcome<gpu::ImageData> data) { read = std::move(data.value()); });
            swapchain.present(frame, *image);
        }
        // Waits for the GPU work; `read` must not be looked at before this.
        context->poll(true);
        EXPECT_TRUE(read.has_value());
        // A read that did not come yields an empty image, so the callers' size checks fail too.
        return read.value_or(gpu::ImageData{});
    }

    std::unique_ptr<gpu::GpuContext> context;
};

// The window image's BGRA texels as RGB.
Rgb texel(const gpu::ImageData& image, std::uint32_t x, std::uint32_t y) {
    // Rows are tightly packed at four bytes a texel: (95, 63) in an image 96 wide starts at byte
    // (63 * 96 + 95) * 4 = 24572.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.bytes.data()) + (std::size_t{y} * image.width + x) * 4;
    return {bytes[2], bytes[1], bytes[0]};
}

TEST_F(SwapchainTest, AnImageThatDoesNotComeEndsTheAcquireInsteadOfHoldingIt) {
    auto window = open(32, 32);
    Swapchain swapchain(*context, *window);
    // Nothing is presented, so once every image is held no further one can come.
    std::size_t acquired = 0;
    while (acquired < 16 && swapchain.acquire()) ++acquired;
    EXPECT_GE(acquired, 1u);
    // Fewer than 16 means that an acquire came back empty; the bound also ends the loop if images
    // kept coming.
    EXPECT_LT(acquired, 16u);
}

TEST_F(SwapchainTest, AClearedFrameReachesTheScreenUnchanged) {
    auto window = open(96, 64);
    Swapchain swapchain(*context, *window);
    EXPECT_EQ(swapchain.present_mode(), VK_PRESENT_MODE_FIFO_KHR);
    // The window shows the sRGB encoding of the linear clear value.
    const Rgb colour{200, 64, 17};
    const gpu::ImageData image = draw_clear(swapchain, colour);
    // Fatal on purpose: with another size, the loop below would read texels outside the image.
    ASSERT_EQ(image.width, 96u);
    ASSERT_EQ(image.height, 64u);
    EXPECT_EQ(image.format, gpu::Format::bgra8_srgb);
    for (std::uint32_t y = 0; y < 64; y += 9)
        for (std::uint32_t x = 0; x < 96; x += 7) ASSERT_TRUE(near(texel(image, x, y), colour)) << x << ", " << y;

    // Presentation may finish after the queue: wait for the server to show it.
    test_support::x11::RootCapture screen;
    for (int attempt = 0; attempt < 200; ++attempt) {
        screen = x11->capture(0, 0, 96, 64);
        const std::uint8_t* corner = screen.pixel(95, 63);
        // Compared with the texel read back rather than with `colour`, from which it may differ by
        // one step. The screen has to match the image exactly.
        if (Rgb{corner[0], corner[1], corner[2]} == texel(image, 95, 63)) break;
        sync_server();
    }
    for (std::uint32_t y = 0; y < 64; ++y)
        for (std::uint32_t x = 0; x < 96; ++x) {
            const std::uint8_t* p = screen.pixel(x, y);
            ASSERT_EQ((Rgb{p[0], p[1], p[2]}), texel(image, x, y)) << x << ", " << y;
        }
    // Outside the window the root stays black.
    const auto outside = x11->capture(96, 0, 8, 8);
    EXPECT_EQ((Rgb{outside.pixel(0, 0)[0], outside.pixel(0, 0)[1], outside.pixel(0, 0)[2]}), (Rgb{0, 0, 0}));
}

TEST_F(SwapchainTest, AResizeMakesTheSwapchainAgainAtTheNewSize) {
    auto window = open(96, 64);
    Swapchain swapchain(*context, *window);
    draw_clear(swapchain, {10, 20, 30});
    EXPECT_EQ(swapchain.generation(), 1u);
    window->set_size(80, 48);
    // The new size arrives through the window's events, so it has to be seen before the next draw
    // can use it.
    ASSERT_TRUE(poll_until(*window, [&] { return window->framebuffer_size() == std::array<std::uint32_t, 2>{80, 48}; }));
    const gpu::ImageData image = draw_clear(swapchain, {30, 20, 10});
    // The generation counts how often the swapchain was made: 1 at first, 2 after the resize. The
    // third draw, at an unchanged size, must leave it at 2.
    EXPECT_EQ(swapchain.generation(), 2u);
    EXPECT_EQ(swapchain.width(), 80u);
    EXPECT_EQ(swapchain.height(), 48u);
    EXPECT_EQ(image.width, 80u);
    EXPECT_EQ(image.height, 48u);
    draw_clear(swapchain, {1, 2, 3});
    EXPECT_EQ(swapchain.generation(), 2u);
}

TEST_F(SwapchainTest, WithoutVerticalSyncThePresentationIsImmediate) {
    auto window = open(64, 64);
    Swapchain swapchain(*context, *window, PresentOptions{false});
    EXPECT_EQ(swapchain.present_mode(), VK_PRESENT_MODE_IMMEDIATE_KHR);
    // Five frames with red at 0, 40, 80, 120 and 160 send images through this mode repeatedly;
    // `TearDown` then checks for validation messages.
    for (int i = 0; i < 5; ++i) draw_clear(swapchain, {static_cast<std::uint8_t>(i * 40), 0, 0});
}

TEST_F(SwapchainTest, AHeadlessContextIsRefused) {
    auto window = open(64, 64);
    // Neither the window's instance extensions nor its `can_present` check are set, unlike in
    // `presenting_context`, so this context was not made for presenting.
    gpu::ContextOptions options;
    options.validation = true;
    auto headless = gpu::GpuContext::create(options);
    EXPECT_THROW(Swapchain(*headless, *window), WindowError);
}

}  // namespace
}  // namespace render_platform::window::testing
