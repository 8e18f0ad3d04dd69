/*
 * Publishes the editor style as a resource when the plugin is built, then installs fonts and the
 * ImGui style once, on the first PreUpdate run. The registered system calls apply_default_style,
 * which reads the style back from the world, so a change made to the resource before that run
 * still takes effect. A missing GUI context or a font error ends in stop.
 */
#include <tarquen_editor/editor_style.hpp>
#include <tarquen_editor/stop.hpp>
#include <tarquen_editor/style/fonts.hpp>
#include <tarquen_editor/style/gui_style.hpp>

#include <render_platform/window/gui_plugin.hpp>

#include <render_platform/render/camera.hpp>

#include <render_platform/app/app.hpp>

#include <imgui.h>

#include <cmath>

namespace tarquen_editor {

namespace rp = render_platform::app;

namespace {

// Piecewise sRGB decoding, linear near black and a power curve above: 0.5 gives about 0.214.
float srgb_to_linear(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

// Fonts cannot change inside a GUI frame: they are installed once, before
// the first frame begins, and the renderer uploads the new atlas.
void apply_default_style(rp::World& world) {
    const EditorStyle style = expect_resource<EditorStyle>(world).read();
    if (ImGui::GetCurrentContext() == nullptr) stop("the primary GUI context must exist while its pass is running");
    style::EditorFonts fonts;
    try {
        fonts = style::install_fonts(*ImGui::GetIO().Fonts, style);
    } catch (const style::FontError& error) {
        stop(error.what());
    }
    ImGui::GetIO().FontDefault = fonts.proportional;
    ImGui::GetStyle() = style::gui_style(style);
    world.insert_resource(fonts);
    if (rp::Mut<render_platform::window::Gui> gui = world.get_resource_mut<render_platform::window::Gui>()) {
        // The upload bypasses change detection, so it doesn't mark the Gui resource as changed.
        gui.bypass_change_detection().renderer().upload_font_atlas();
    }
}

}  // namespace

void EditorStylePlugin::build(rp::App& app) {
    namespace render = render_platform::render;
    const auto& srgb = style.clear_color;
    // Alpha is passed on as it is, since the sRGB curve applies to the colour channels only.
    app.insert_resource(render::ClearColor{
        render::Color(srgb_to_linear(srgb[0]), srgb_to_linear(srgb[1]), srgb_to_linear(srgb[2]), srgb[3])});
    app.insert_resource(style);
    app.add_systems(rp::PreUpdate{}, rp::system("tarquen_editor::apply_default_style",
                                                [installed = false](rp::World& world) mutable {
                                                    // The flag is the lambda's own state, which is why
                                                    // the lambda is mutable; later frames return here.
                                                    if (installed) return;
                                                    installed = true;
                                                    apply_default_style(world);
                                                })
                                         .before("render_platform::window::begin_gui"));
}

}  // namespace tarquen_editor
