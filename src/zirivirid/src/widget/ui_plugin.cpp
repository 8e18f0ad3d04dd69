/*
 * Draws the UI nodes into the GUI's foreground list once per run of the PostUpdate schedule. For
 * each node, place finds the camera view it lies on, measures its content and lets layout_node
 * compute the box; draw_ui then adds camera image, picture, border and text in that order. Layout
 * works in physical pixels, and results are divided by the framebuffer scale only on the way to
 * the GUI. drawn_rect goes through the same place function, so its answer matches what is drawn.
 */
#include <zirivirid/widget/ui_plugin.hpp>

#include <zirivirid/widget/ui_layout.hpp>

#include <render_platform/app/app.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/render/color.hpp>
#include <render_platform/render/views.hpp>
#include <render_platform/window/gui_images.hpp>
#include <render_platform/window/gui_plugin.hpp>

#include <imgui.h>

#include <cfloat>
#include <cstdint>
#include <optional>

namespace zirivirid::widget {

namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
namespace rw = render_platform::window;

/// A camera's view of the window in physical pixels.
struct WindowView {
    Eigen::Vector2f position;
    Eigen::Vector2f size;
};

// Gives nothing for an entity without a camera, for a camera that draws into an image, or when the
// target's size is unknown. A viewport narrows the view to its part of the window; without one the
// view covers the whole target from the origin.
std::optional<WindowView> window_view(const rp::World& world, rp::Entity camera_entity) {
    const rr::Camera* camera = world.get<rr::Camera>(camera_entity);
    if (camera == nullptr || !std::holds_alternative<rr::WindowTarget>(camera->target)) return std::nullopt;
    const std::optional<std::array<std::uint32_t, 2>> size = rr::target_size(world, camera->target);
    if (!size) return std::nullopt;
    if (camera->viewport) {
        return WindowView{camera->viewport->physical_position.cast<float>(), camera->viewport->physical_size.cast<float>()};
    }
    return WindowView{Eigen::Vector2f::Zero(), Eigen::Vector2f(static_cast<float>((*size)[0]), static_cast<float>((*size)[1]))};
}

/// The image a camera draws into, when it draws into one.
std::optional<rp::AssetId<rr::Image>> camera_image(const rp::World& world, rp::Entity camera_entity) {
    const rr::Camera* camera = world.get<rr::Camera>(camera_entity);
    if (camera == nullptr) return std::nullopt;
    // A camera that draws to the window has no image, so a node showing it gets only its border
    // and other content.
    const auto* target = std::get_if<rr::ImageTarget>(&camera->target);
    if (target == nullptr) return std::nullopt;
    return target->image.id();
}

// Only the colour channels are encoded; alpha is a coverage value and passes through unchanged.
ImU32 gui_color(const Eigen::Vector4f& linear) {
    // The GUI's colours are sRGB; the records' are linear.
    return ImGui::ColorConvertFloat4ToU32(
        ImVec4(rr::srgb_encode(linear.x()), rr::srgb_encode(linear.y()), rr::srgb_encode(linear.z()), linear.w()));
}

/// Where a node lies in the window: its camera's view and its laid-out box,
/// in physical pixels.
struct Placed {
    WindowView view;
    UiBox box;
};

// A node's own target camera takes precedence, and there is no fallback if that camera has no
// window view. Only nodes without a target use the single entity marked PrimaryGuiContext.
std::optional<Placed> place(rp::World& world, const UiNode& node, const UiTargetCamera* target, const UiText* text,
                            const rr::Image* picture) {
    std::optional<rp::Entity> camera;
    if (target != nullptr) {
        camera = target->camera;
    } else if (auto single = world.query<rp::Entity, rp::With<rw::PrimaryGuiContext>>().single()) {
        camera = *single;
    }
    if (!camera) return std::nullopt;
    const std::optional<WindowView> view = window_view(world, *camera);
    if (!view) return std::nullopt;
    Eigen::Vector2f content = Eigen::Vector2f::Zero();
    if (text != nullptr) {
        // The text is measured without a width limit or wrapping, at its size in physical pixels,
        // because the layout uses that unit. This needs a current GUI font.
        const ImVec2 measured = ImGui::GetFont()->CalcTextSizeA(text->font_size, FLT_MAX, 0.0f, text->text.c_str());
        content = {measured.x, measured.y};
    }
    // A picture replaces the text's measure rather than adding to it, so a node with both is sized
    // by its picture.
    if (picture != nullptr) content = {static_cast<float>(picture->width), static_cast<float>(picture->height)};
    return Placed{*view, layout_node(node, view->size, content)};
}

void draw_ui(rp::World& world) {
    // Over the editor's panels: a node laid out on the window or on a
    // viewport's camera lies over the panel that shows the 3-D view.
    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    ImFont* font = ImGui::GetFont();
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    rp::Mut<rw::GuiImages> gui_images = world.get_resource_mut<rw::GuiImages>();
    // Looking up texture ids should not flag the resource as changed on every run, hence the
    // bypass.
    rw::GuiImages* images = gui_images ? &gui_images.bypass_change_detection() : nullptr;
    const auto* store = world.get_resource<rp::Assets<rr::Image>>();
    for (auto [node, target, text, border_color, shown, picture] :
         world.query<const UiNode, rp::Opt<const UiTargetCamera>, rp::Opt<const UiText>, rp::Opt<const BorderColor>,
                     rp::Opt<const CameraViewportNode>, rp::Opt<const ImageNode>>()) {
        // Null when the node has no picture, the image store is absent or the image is not in it;
        // the node then sizes itself by its text or its border alone.
        const rr::Image* picture_image = picture != nullptr && store != nullptr ? store->get(picture->image) : nullptr;
        const std::optional<Placed> placed = place(world, node, target, text, picture_image);
        if (!placed) continue;
        const WindowView& view = placed->view;
        const UiBox& box = placed->box;
        // Must be resolved exactly as in layout_node, or the content would no longer fit the box
        // computed there.
        const float border = resolve_length(node.border, view.size.x(), view.size);
        // Maps a point inside the box from physical pixels to GUI units. With a view at 100, a box
        // at 50 and x = 10, a scale of 2 gives 160 / 2 = 80.
        const auto at = [&](float x, float y) {
            return ImVec2((view.position.x() + box.position.x() + x) / scale.x, (view.position.y() + box.position.y() + y) / scale.y);
        };
        const float w = box.size.x();
        const float h = box.size.y();
        if (shown != nullptr && images != nullptr) {
            if (const std::optional<rp::AssetId<rr::Image>> image = camera_image(world, shown->camera)) {
                const auto id = static_cast<std::uintptr_t>(images->texture_id(*image));
                // Inset by the border on all sides, so the image does not lie under the border
                // strips.
                draw.AddImage(reinterpret_cast<ImTextureID>(id), at(border, border), at(w - border, h - border));
            }
        }
        if (picture_image != nullptr && images != nullptr) {
            const auto id = static_cast<std::uintptr_t>(images->texture_id(picture->image.id()));
            draw.AddImage(reinterpret_cast<ImTextureID>(id), at(border, border), at(w - border, h - border));
        }
        if (border > 0.0f && border_color != nullptr) {
            const ImU32 color = gui_color(border_color->color);
            // Top and bottom strips span the full width and the side strips fill only the gap
            // between them. In a 100 by 50 box with border 5 the sides run from y 5 to 45, so a
            // translucent colour is not blended twice at the corners.
            draw.AddRectFilled(at(0, 0), at(w, border), color);
            draw.AddRectFilled(at(0, h - border), at(w, h), color);
            draw.AddRectFilled(at(0, border), at(border, h - border), color);
            draw.AddRectFilled(at(w - border, border), at(w, h - border), color);
        }
        if (text != nullptr) {
            // Added after the images so that it lies over them. The font size is divided by the
            // scale too, which makes the text match the size measured in place.
            draw.AddText(font, text->font_size / scale.y, at(border, border), IM_COL32_WHITE, text->text.c_str());
        }
    }
}

}  // namespace

// The box includes the border and is in GUI units. Nothing is returned for an entity without a
// node or for a node with no window view to lie on.
std::optional<GuiRect> drawn_rect(rp::World& world, rp::Entity entity) {
    const UiNode* node = world.get<UiNode>(entity);
    if (node == nullptr) return std::nullopt;
    const auto* picture = world.get<ImageNode>(entity);
    const auto* store = world.get_resource<rp::Assets<rr::Image>>();
    const rr::Image* picture_image = picture != nullptr && store != nullptr ? store->get(picture->image) : nullptr;
    const std::optional<Placed> placed = place(world, *node, world.get<UiTargetCamera>(entity), world.get<UiText>(entity), picture_image);
    if (!placed) return std::nullopt;
    const ImVec2 scale = ImGui::GetIO().DisplayFramebufferScale;
    const Eigen::Vector2f min = placed->view.position + placed->box.position;
    const Eigen::Vector2f points(scale.x, scale.y);
    // The size is added before dividing, so both corners are scaled alike: physical corners 100
    // and 300 at scale 2 become 50 and 150.
    return GuiRect{min.cwiseQuotient(points), (min + placed->box.size).cwiseQuotient(points)};
}

void UiPlugin::build(rp::App& app) {
    // Running after Update lets the drawing pick up the changes made to nodes there in the same
    // frame.
    app.add_systems(rp::PostUpdate{}, rp::system("zirivirid::widget::draw_ui", draw_ui));
}

}  // namespace zirivirid::widget
