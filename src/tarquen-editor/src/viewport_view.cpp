#include <tarquen_editor/add_panel.hpp>
#include <tarquen_editor/viewport_toolbar.hpp>
#include <tarquen_editor/viewport_view.hpp>

#include <render_platform/window/gui_images.hpp>

#include <render_platform/render/camera.hpp>
#include <render_platform/render/image.hpp>

#include <render_platform/app/assets.hpp>
#include <render_platform/app/type_registry.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace tarquen_editor::viewport {

namespace rp = render_platform::app;
namespace render = render_platform::render;

namespace {

LogicalRect centred(float cx, float cy, float half_width, float half_height) {
    return {cx - half_width, cy - half_height, cx + half_width, cy + half_height};
}

/// The image the bound camera renders into, if it renders into one.
std::optional<rp::AssetId<render::Image>> camera_image(const rp::World& world, rp::Entity viewport) {
    const ViewportCameraBinding* binding = world.get<ViewportCameraBinding>(viewport);
    if (binding == nullptr) return std::nullopt;
    const std::optional<rp::Entity> camera = binding->resolved();
    if (!camera || !world.is_alive(*camera)) return std::nullopt;
    const render::Camera* settings = world.get<render::Camera>(*camera);
    if (settings == nullptr) return std::nullopt;
    const auto* target = std::get_if<render::ImageTarget>(&settings->target);
    if (target == nullptr) return std::nullopt;
    return target->image.id();
}

bool same_rect(const LogicalRect& a, const LogicalRect& b) {
    return a.min_x == b.min_x && a.min_y == b.min_y && a.max_x == b.max_x && a.max_y == b.max_y;
}

void publish_frame(rp::World& world, rp::Entity entity, rp::Entity window, const LogicalRect& tile) {
    if (!world.has<ViewportState>(entity)) return;
    const ViewportFrame* current = world.get<ViewportFrame>(entity);
    const ViewportFrame frame{window, tile, current != nullptr && current->lock_aspect_ratio};
    if (current != nullptr && current->window == frame.window && same_rect(current->logical_rect, tile)) return;
    world.insert(entity, frame);
}

/// Paints the bound camera's image into the tile; false when there is none to show.
bool paint_image(rp::World& world, rp::Entity entity, const LogicalRect& tile) {
    const std::optional<rp::AssetId<render::Image>> image = camera_image(world, entity);
    if (!image) return false;
    const auto* store = world.get_resource<rp::Assets<render::Image>>();
    const render::Image* pixels = store == nullptr ? nullptr : store->get(*image);
    if (pixels == nullptr) return false;
    const std::uint32_t width = pixels->width;
    const std::uint32_t height = pixels->height;

    rp::Mut<render_platform::window::GuiImages> textures = world.get_resource_mut<render_platform::window::GuiImages>();
    if (!textures) return true;
    const GuiTextureId texture{GuiTextureId::Kind::User, textures.bypass_change_detection().texture_id(*image)};
    const ViewportImagePresentation* shown = world.get<ViewportImagePresentation>(entity);
    if (shown == nullptr || shown->image != *image || !(shown->texture_id == texture)) {
        world.insert(entity, ViewportImagePresentation{texture, *image});
    }

    const ViewportImageScale* scale = world.get<ViewportImageScale>(entity);
    const LogicalRect rect = image_rect(tile, width, height, scale == nullptr ? ViewportImageScale{} : *scale);
    // An empty rectangle paints nothing, and asks nothing of the GPU.
    if (rect.max_x <= rect.min_x || rect.max_y <= rect.min_y) return true;
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->PushClipRect(ImVec2(tile.min_x, tile.min_y), ImVec2(tile.max_x, tile.max_y), true);
    painter->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(texture.id)),
                      ImVec2(rect.min_x, rect.min_y), ImVec2(rect.max_x, rect.max_y));
    painter->PopClipRect();
    return true;
}

void draw_toolbar(const view::ViewContext& context, const LogicalRect& tile) {
    rp::World& world = context.world;
    const ViewportToolbarVisibility* toolbar = world.get<ViewportToolbarVisibility>(context.entity);
    if (toolbar == nullptr || !toolbar->visible || !world.contains_resource<ViewportToolbarRegistry>()) return;
    const std::optional<LogicalRect> strip = toolbar_strip(tile);
    if (!strip) return;
    ImGui::SetCursorScreenPos(ImVec2(strip->min_x, strip->min_y));
    ImGui::PushID("viewport_toolbar");
    ImGui::PushID(static_cast<int>(context.entity.to_bits() & 0x7fffffff));
    const ImVec2 size(strip->max_x - strip->min_x, strip->max_y - strip->min_y);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    if (ImGui::BeginChild("strip", size, false, ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_HorizontalScrollbar)) {
        world.resource_scope<ViewportToolbarRegistry>([&](rp::World& inner, rp::Mut<ViewportToolbarRegistry> registry) {
            registry.read().draw(context.id, context.entity, inner);
        });
    }
    ImGui::EndChild();
    ImGui::PopStyleVar();
    ImGui::PopID();
    ImGui::PopID();
}

}  // namespace

LogicalRect image_rect(const LogicalRect& tile, std::uint32_t width, std::uint32_t height,
                       const ViewportImageScale& scale) noexcept {
    const float cx = (tile.min_x + tile.max_x) * 0.5f;
    const float cy = (tile.min_y + tile.max_y) * 0.5f;
    if (width == 0 || height == 0 || tile.min_x > tile.max_x || tile.min_y > tile.max_y) return centred(cx, cy, 0, 0);
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    if (!scale.fit_to_size) return centred(cx, cy, w * 0.5f, h * 0.5f);
    if (!scale.keep_aspect_ratio) return tile;
    // fmin skips a NaN operand; a NaN result becomes 0.
    float s = std::fmin((tile.max_x - tile.min_x) / w, (tile.max_y - tile.min_y) / h);
    s = std::isnan(s) ? 0.0f : std::max(0.0f, s);
    return centred(cx, cy, s * w * 0.5f, s * h * 0.5f);
}

std::optional<LogicalRect> toolbar_strip(const LogicalRect& tile) noexcept {
    const float x = tile.min_x + Viewport::kStripInset;
    const float y = tile.min_y + Viewport::kStripInset;
    if (x >= tile.max_x || y >= tile.max_y) return std::nullopt;
    return LogicalRect{x, y, tile.max_x - Viewport::kStripInset, std::min(y + Viewport::kStripHeight, tile.max_y)};
}

layout::ViewBuilder<Viewport> Viewport::builder() {
    return layout::ViewBuilder<Viewport>()
        .with_component(ViewportState{})
        .with_component(ViewportCameraBinding{Unbound{}})
        .with_component(ViewportImageScale{true, true})
        .with_component(ViewportToolbarVisibility{true});
}

layout::ViewBuilder<Viewport> Viewport::camera(layout::ViewBuilder<Viewport> builder, rp::Entity camera) {
    return std::move(builder).with_component(ViewportCameraBinding{Direct{camera}});
}

void Viewport::on_register(rp::App& app) const {
    add_panel::register_add_panel<Viewport>(app, kTitle, true);
    register_viewport_components(app.world().init_resource<rp::TypeRegistry>());
    app.world().init_resource<ViewportToolbarRegistry>();
}

void Viewport::draw_raw(view::ViewContext& context) const { draw(context); }

void Viewport::draw(view::ViewContext& context) const {
    const ImVec2 min = ImGui::GetWindowPos();
    const ImVec2 size = ImGui::GetWindowSize();
    const LogicalRect tile{min.x, min.y, min.x + size.x, min.y + size.y};
    rp::World& world = context.world;
    if (!world.is_alive(context.entity)) return;
    publish_frame(world, context.entity, context.window, tile);
    if (!paint_image(world, context.entity, tile)) clear_image_presentation(world, context.entity);
    draw_toolbar(context, tile);
    // The pointer over the image is the camera's and the picking's: the GUI
    // wants it only over a widget of the toolbar strip, not over the strip's
    // empty rest, which lies over the picture's top.
    if (ImGui::IsWindowHovered(ImGuiHoveredFlags_ChildWindows | ImGuiHoveredFlags_NoPopupHierarchy) &&
        !ImGui::IsAnyItemHovered()) {
        ImGui::CaptureMouseFromApp(false);
    }
}

}  // namespace tarquen_editor::viewport
