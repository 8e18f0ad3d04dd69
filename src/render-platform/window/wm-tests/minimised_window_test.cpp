// Under a window manager (openbox in the test's own Xvfb) a window really
// minimises; a bare Xvfb ignores the request, so this runs apart.

#include "../tests/window_fixture.hpp"

#include <render_platform/gpu/frame.hpp>

#include <GLFW/glfw3.h>

#include <array>
#include <optional>

namespace render_platform::window::testing {
namespace {

class MinimisedWindow : public WindowTest {
protected:
    // The base fixture is set up first; the window manager is started before the test body opens a
    // window, so that the window is managed from the start.
    void SetUp() override {
        WindowTest::SetUp();
        test_support::x11::process_display().start_window_manager();
        context = presenting_context();
    }
    void TearDown() override {
        // The context is polled before its messages are read, so anything reported during the poll
        // is checked too.
        context->poll(true);
        EXPECT_EQ(context->validation_messages(), std::vector<std::string>{});
    }

    /// Acquires, clears and presents one image; false when there was none to draw into.
    bool draw(Swapchain& swapchain) {
        std::optional<SwapchainImage> image = swapchain.acquire();
        if (!image) return false;
        gpu::Frame frame = context->begin_frame();
        frame.add_pass("clear", [&](gpu::CommandRecorder& commands) {
            const gpu::ColorAttachment target{image->image.view(), VkClearColorValue{{0.2f, 0.4f, 0.6f, 1.0f}}};
            // No draw call is needed: beginning and ending the pass with a clear colour is enough
            // to fill the image.
            commands.begin_rendering(gpu::RenderingDesc{std::span(&target, 1)});
            commands.end_rendering();
        });
        swapchain.present(frame, *image);
        context->poll(true);
        return true;
    }

    static bool iconified(const Window& window) { return glfwGetWindowAttrib(window.handle(), GLFW_ICONIFIED) == GLFW_TRUE; }

    std::unique_ptr<gpu::GpuContext> context;
};

TEST_F(MinimisedWindow, FramesAreSkippedWhileMinimisedAndDrawnAgainAtTheOldSizeOnRestore) {
    auto window = open(96, 64);
    // The size is awaited rather than assumed, as a window manager acts on a window
    // asynchronously.
    ASSERT_TRUE(poll_until(*window, [&] { return window->framebuffer_size() == std::array<std::uint32_t, 2>{96, 64}; }));
    Swapchain swapchain(*context, *window);
    ASSERT_TRUE(draw(swapchain));
    // Kept to show below that the skipped frames did not cause the swapchain to be rebuilt.
    const std::uint64_t generation = swapchain.generation();

    glfwIconifyWindow(window->handle());
    ASSERT_TRUE(poll_until(*window, [&] { return iconified(*window); }));
    // A minimised window reports a size of zero by zero, and Vulkan cannot create a swapchain with
    // an empty extent, so acquiring has to yield no image.
    EXPECT_EQ(window->framebuffer_size(), (std::array<std::uint32_t, 2>{0, 0}));
    for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(draw(swapchain)) << "frame " << frame;
    EXPECT_EQ(swapchain.generation(), generation) << "no swapchain is made for an empty window";

    glfwRestoreWindow(window->handle());
    ASSERT_TRUE(poll_until(*window, [&] { return !iconified(*window); }));
    // The end of the iconified state and the return of the size are awaited separately, since one
    // may be seen before the other; drawing in between could still meet an empty window.
    ASSERT_TRUE(poll_until(*window, [&] { return window->framebuffer_size() == std::array<std::uint32_t, 2>{96, 64}; }));
    EXPECT_TRUE(draw(swapchain));
    EXPECT_EQ(swapchain.width(), 96u);
    EXPECT_EQ(swapchain.height(), 64u);
}

}  // namespace
}  // namespace render_platform::window::testing
