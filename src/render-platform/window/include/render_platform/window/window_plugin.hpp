#pragma once

// The window shell on the application layer. `WindowPlugin` opens the
// primary window, a GPU device that can present to it and the render step
// on that device, and runs frames until the application exits:
//
// - First, "render_platform::window::poll_window": waits as `UpdateModes`
//   says and takes the window's input and events; a resize resizes the
//   window image, a close request asks the application to exit.
// - Render, after the render step, "render_platform::window::present_window":
//   the window image (what `WindowTarget` cameras drew) blitted into the
//   next swapchain image, the `WindowPasses` drawn over it in their order,
//   and the image presented; skipped while minimised.

#include "render_platform/window/swapchain.hpp"
#include "render_platform/window/update_mode.hpp"
#include "render_platform/window/window.hpp"

#include <render_platform/render/camera.hpp>

#include <render_platform/app/plugin.hpp>

#include <render_platform/gpu/context.hpp>
#include <render_platform/gpu/frame.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace render_platform::window {

/// The primary window and its swapchain (a resource). GLFW wants one thread:
/// only the thread that runs the application may touch it.
class PrimaryWindow {
public:
    PrimaryWindow(std::shared_ptr<gpu::GpuContext> context, std::shared_ptr<Window> window, std::unique_ptr<Swapchain> swapchain)
        : context_(std::move(context)), window_(std::move(window)), swapchain_(std::move(swapchain)) {}
    PrimaryWindow(PrimaryWindow&&) noexcept = default;
    PrimaryWindow& operator=(PrimaryWindow&&) noexcept = default;
    ~PrimaryWindow() {
        swapchain_.reset();
        window_.reset();
    }

    Window& window() const noexcept { return *window_; }
    /// Shared with what must outlive neither the window nor the device (the GUI).
    const std::shared_ptr<Window>& shared_window() const noexcept { return window_; }
    const std::shared_ptr<gpu::GpuContext>& context() const noexcept { return context_; }
    Swapchain& swapchain() const noexcept { return *swapchain_; }

private:
    // The swapchain goes first, the device it presents with last.
    std::shared_ptr<gpu::GpuContext> context_;
    std::shared_ptr<Window> window_;
    std::unique_ptr<Swapchain> swapchain_;
};

/// What is drawn onto the window image after the camera passes, in order
/// (a resource); the GUI pass is the first.
struct WindowPasses {
    using Record = std::function<void(app::World& world, gpu::CommandRecorder& commands, const gpu::Image& target)>;
    struct Pass {
        std::string name;
        Record record;
    };
    std::vector<Pass> passes;
};

class WindowPlugin final : public app::Plugin {
public:
    WindowOptions window;
    PresentOptions present;
    UpdateModes update_modes;
    /// The device's label and validation; presentation is added here.
    gpu::ContextOptions context;

    /// Throws `WindowError` when no window can be opened, `gpu::GpuError` when no device presents to it.
    void build(app::App& app) override;
};

}  // namespace render_platform::window
