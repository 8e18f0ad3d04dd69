#pragma once

// A window on the test process's own X server, with a validated GPU context
// that can present to it; a test fails on any validation message.

#include <render_platform/window/swapchain.hpp>
#include <render_platform/window/window.hpp>

#include <render_platform/gpu/context.hpp>

#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace render_platform::window::testing {

inline std::unique_ptr<gpu::GpuContext> presenting_context() {
    gpu::ContextOptions options;
    options.label = "window-test";
    options.validation = true;
    options.instance_extensions = Window::instance_extensions();
    options.can_present = &Window::can_present;
    return gpu::GpuContext::create(options);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::x11::process_display();
        x11 = std::make_unique<test_support::x11::X11Session>();
    }

    std::unique_ptr<Window> open(std::uint32_t width, std::uint32_t height, std::string title = "window test") {
        WindowOptions options;
        options.title = std::move(title);
        options.width = width;
        options.height = height;
        auto window = std::make_unique<Window>(options);
        settle(*window);
        return window;
    }

    /// A round trip on the window's own connection: every event the server made
    /// for what was sent before has arrived when it returns.
    static void sync_server();

    /// One frame that sees everything sent before it.
    static void settle(Window& window) {
        sync_server();
        window.poll_events();
    }

    /// Polls, keeping the frame's events, until `done` holds or a generous
    /// time passed: the window manager runs in another process, slow under
    /// load, and a count of quick polls can end before it acted.
    static bool poll_until(Window& window, const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            settle(window);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::unique_ptr<test_support::x11::X11Session> x11;
};

}  // namespace render_platform::window::testing
