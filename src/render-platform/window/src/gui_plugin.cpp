/*
 * Ties Dear ImGui's frame to the app's schedule for the primary window. build() creates the
 * context and adds three systems: PreUpdate feeds input and calls NewFrame(), PostUpdate copies
 * what the widgets claimed of pointer and keyboard into GuiInputClaims, and Render ends the frame.
 * The "gui" pass then records the finished draw data into the window image, so it has to run after
 * that Render() and before the next NewFrame(). The steps share ImGui's global current context,
 * which lives as long as Gui's state.
 */
#include "render_platform/window/gui_plugin.hpp"

#include "render_platform/window/gui_images.hpp"
#include "render_platform/window/input_state.hpp"
#include "render_platform/window/window_plugin.hpp"

#include <render_platform/render/render_assets.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>

#include <backends/imgui_impl_glfw.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <array>

namespace render_platform::window {

// Owns the ImGui context, its GLFW back end and the renderer. They are built in that order because
// the last two use the current context, and the destructor takes them down in reverse.
struct Gui::State {
    State(std::shared_ptr<Window> window_in, std::shared_ptr<gpu::GpuContext> context_in)
        : context(std::move(context_in)), window(std::move(window_in)) {
        IMGUI_CHECKVERSION();
        ImGui::CreateContext();
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini beside the program
        ImGui::StyleColorsDark();
        // The window has already set its own callbacks. With true the back end installs its own
        // over them and passes events on to the earlier ones.
        ImGui_ImplGlfw_InitForVulkan(window->handle(), true);
        // The format must equal that of the swapchain images, which the pipeline draws into.
        renderer = std::make_unique<GuiRenderer>(*context, gpu::Format::bgra8_srgb);
    }
    ~State() {
        renderer.reset();
        ImGui_ImplGlfw_Shutdown();
        ImGui::DestroyContext();
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // The back end restores the window's callbacks at shutdown: the window goes after.
    std::shared_ptr<gpu::GpuContext> context;
    std::shared_ptr<Window> window;
    std::unique_ptr<GuiRenderer> renderer;
};

Gui::Gui(std::shared_ptr<Window> window, std::shared_ptr<gpu::GpuContext> context)
    : state_(std::make_shared<State>(std::move(window), std::move(context))) {}

GuiRenderer& Gui::renderer() noexcept { return *state_->renderer; }

namespace {

/// The registered images' GPU copies, made by the render step on first use.
class RegisteredImages final : public GuiTextureSource {
public:
    explicit RegisteredImages(app::World& world)
        : images_(world.get_resource<GuiImages>()),
          store_(world.get_resource<app::Assets<render::Image>>()),
          gpu_(world.get_resource_mut<render::RenderAssets>()) {}

    // Null means there is nothing to draw with: a resource is missing, the id is not registered,
    // or RenderAssets gave no image. The renderer leaves such draws out.
    const gpu::Image* image(ImTextureID texture) override {
        if (images_ == nullptr || store_ == nullptr || !gpu_) return nullptr;
        const auto id = images_->image(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(texture)));
        if (!id) return nullptr;
        return gpu_.bypass_change_detection().image(*store_, *id);
    }

private:
    const GuiImages* images_;
    const app::Assets<render::Image>* store_;
    app::Mut<render::RenderAssets> gpu_;
};

// The GUI sees the buttons the window handed this frame, not those that
// wait for the next frames, and the cursor where the last of them came.
void show_window_buttons(const Window& window) {
    ImGuiIO& io = ImGui::GetIO();
    const MouseInput& buttons = window.input().buttons;
    // ImGui numbers its buttons 0 left, 1 right, 2 middle. The array keeps that order because i
    // indexes MouseDown.
    constexpr std::array<MouseButton::Kind, 3> kGuiButtons{MouseButton::Kind::Left, MouseButton::Kind::Right, MouseButton::Kind::Middle};
    for (std::size_t i = 0; i < kGuiButtons.size(); ++i) io.MouseDown[i] = ButtonQueue::shown_down(buttons, MouseButton::of(kGuiButtons[i]));
    const auto& cursor = window.input().cursor;
    // WantSetMousePos means ImGui is placing the cursor itself, so its position is left alone.
    if (window.holds_input() && cursor && !io.WantSetMousePos)
        io.MousePos = ImVec2(static_cast<float>((*cursor)[0]), static_cast<float>((*cursor)[1]));
}

}  // namespace

void GuiPlugin::build(app::App& app) {
    app::World& world = app.world();
    // PrimaryWindow and WindowPasses are looked up, not created, so both must be in the world
    // before build() runs.
    const PrimaryWindow& primary = world.resource<PrimaryWindow>();
    world.insert_resource(Gui(primary.shared_window(), primary.context()));
    world.init_resource<GuiImages>();
    auto& passes = world.resource_mut<WindowPasses>().bypass_change_detection().passes;
    passes.insert(passes.begin(), WindowPasses::Pass{"gui", [](app::World& world, gpu::CommandRecorder& commands, const gpu::Image& target) {
                                                         // Null until a first Render() has produced draw
                                                         // data.
                                                         const ImDrawData* data = ImGui::GetDrawData();
                                                         if (data == nullptr) return;
                                                         RegisteredImages images(world);
                                                         world.resource_mut<Gui>().bypass_change_detection().renderer().record(
                                                             commands, target, *data, &images);
                                                     }});
    app.add_systems(app::PreUpdate{}, app::system("render_platform::window::begin_gui", [](app::World& world) {
                        world.resource_mut<GuiImages>().bypass_change_detection().apply_events(world);
                        ImGui_ImplGlfw_NewFrame();
                        // NewFrame() takes the mouse state from the IO structure, so the buttons
                        // must be in place before it.
                        show_window_buttons(world.resource<PrimaryWindow>().window());
                        ImGui::NewFrame();
                    }));
    // After the frame's widgets ran: what the GUI took of this frame's input.
    world.init_resource<GuiInputClaims>();
    app.add_systems(app::PostUpdate{}, app::system("render_platform::window::read_gui_claims", [](app::World& world) {
                        const ImGuiIO& io = ImGui::GetIO();
                        GuiInputClaims claims;
                        // What this frame's widgets asked of the pointer (a viewport lets it go
                        // while hovered) holds from now: the next frame's input reads these
                        // claims, and a paused window may draw one frame between a move and a press.
                        const int released = GImGui->WantCaptureMouseNextFrame;
                        claims.wants_pointer = released != -1 ? released != 0 : io.WantCaptureMouse;
                        claims.using_pointer = ImGui::IsAnyItemActive();
                        claims.pointer_over_area = ImGui::IsWindowHovered(ImGuiHoveredFlags_AnyWindow);
                        claims.wants_keyboard = io.WantCaptureKeyboard;
                        // Without a valid position, claims.pointer keeps its default.
                        if (ImGui::IsMousePosValid()) claims.pointer = Eigen::Vector2f(io.MousePos.x, io.MousePos.y);
                        *world.resource_mut<GuiInputClaims>() = claims;
                    }));
    app.add_systems(app::Render{}, app::system("render_platform::window::end_gui", [](app::World&) { ImGui::Render(); })
                                       .before("render_platform::window::present_window"));
}

// True from NewFrame() until the frame is ended. The null test lets it be called before a context
// exists or after it is gone.
bool in_gui_frame() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context != nullptr && context->WithinFrameScope;
}

}  // namespace render_platform::window
