#include <zirivirid/ui/selection_info.hpp>

#include <zirivirid/ui/body_text.hpp>
#include <zirivirid/ui/selection.hpp>

#include <rararerud/rararerud.hpp>
#include <rararerud_hl/model/link.hpp>
#include <render_platform/render/material.hpp>
#include <render_platform/render/mesh.hpp>
#include <render_toolkit/shader/pbr.hpp>
#include <tarquen_scene_descriptor/multibody/geom.hpp>
#include <tarquen_scene_descriptor/record_form.hpp>

#include <fmt/format.h>
#include <imgui.h>

#include <optional>

namespace zirivirid::ui::selection_info {

namespace {

namespace rp = render_platform::app;
namespace rr = render_platform::render;
using rararerud_hl::model::viewer::LinkView;
using rararerud_hl::model::viewer::SceneTreeViewer;
using selection::GeomItem;
using selection::LinkItem;
using selection::MeshItem;
using selection::SelectionItem;

constexpr float kHeadingSize = 20.0f;

/// A striped two-column grid under `id`; `rows` fills it.
template <class Rows>
void grid(const std::string& id, Rows&& rows) {
    if (!ImGui::BeginTable(id.c_str(), 2, ImGuiTableFlags_RowBg)) return;
    rows();
    ImGui::EndTable();
}

void row(const char* label, const std::string& value, bool wrapped = false) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    if (wrapped) {
        ImGui::TextWrapped("%s", value.c_str());
    } else {
        ImGui::TextUnformatted(value.c_str());
    }
}

std::string name_or_none(const std::optional<std::string>& name) { return name ? *name : "None"; }

bool has_geometry(const SceneTreeViewer& viewer, std::size_t geometry) {
    return geometry < viewer.apparent().geometries.size() && geometry < viewer.apparent().geom_low_maps.size();
}

/// `label: "name"` when the table knows the asset, the bare `label: {}` otherwise.
void asset_line(std::string_view label, const std::optional<rp::UntypedAssetId>& id, const AssetNames& names) {
    const auto found = id ? names.find(*id) : names.end();
    const std::string text = found != names.end() ? fmt::format("{}: \"{}\"", label, found->second) : fmt::format("{}: {{}}", label);
    ImGui::TextUnformatted(text.c_str());
}

std::optional<rp::UntypedAssetId> material_id(const rp::World& world, rp::Entity mesh) {
    if (const auto* standard = world.get<rr::MeshMaterial3d<rr::StandardMaterial>>(mesh)) return standard->material.id().untyped();
    if (const auto* pbr = world.get<rr::MeshMaterial3d<render_toolkit::shader::PbrMaterial>>(mesh)) return pbr->material.id().untyped();
    return std::nullopt;
}

void renderable_info(const rp::World& world, rp::Entity mesh) {
    ImGui::TextUnformatted(fmt::format("Entity: {}", mesh).c_str());
    const AssetsInfoMap* names = world.get_resource<AssetsInfoMap>();
    const AssetsInfoMap empty;
    const AssetsInfoMap& table = names != nullptr ? *names : empty;
    asset_line("Material", world.is_alive(mesh) ? material_id(world, mesh) : std::nullopt, table.material_names);
    const rr::Mesh3d* shown = world.is_alive(mesh) ? world.get<rr::Mesh3d>(mesh) : nullptr;
    asset_line("Mesh", shown != nullptr ? std::optional(shown->mesh.id().untyped()) : std::nullopt, table.mesh_names);
}

void draw_item(const rp::World& world, const SceneTreeViewer* viewer, const SelectionItem& item) {
    ImGui::TextUnformatted(fmt::format("type: {}", selection::type_name(item)).c_str());
    ImGui::Separator();
    if (const auto* link = std::get_if<LinkItem>(&item)) {
        if (viewer == nullptr) return;
        if (const std::optional<LinkView> view = viewer->find_link(link->link)) draw_link(*viewer, *view);
        return;
    }
    if (const auto* geom = std::get_if<GeomItem>(&item)) {
        if (viewer == nullptr || !has_geometry(*viewer, geom->geometry)) return;
        draw_geom(*viewer, geom->geometry);
        draw_colliders(*viewer, geom->geometry);
        return;
    }
    const MeshItem& mesh = std::get<MeshItem>(item);
    if (ImGui::CollapsingHeader("Renderable Info")) renderable_info(world, mesh.mesh);
    if (viewer == nullptr || !has_geometry(*viewer, mesh.geometry)) return;
    draw_geom(*viewer, mesh.geometry);
    draw_colliders(*viewer, mesh.geometry);
    if (const auto& owner = viewer->apparent().geometries[mesh.geometry].link) {
        if (const std::optional<LinkView> view = viewer->find_link(*owner)) draw_link(*viewer, *view);
    }
}

}  // namespace

void on_render_assets_loaded(rp::Trigger<AssetsHandleKeyEvent> loaded, rp::ResMut<AssetsInfoMap> names) {
    names->material_names = loaded.event().materials;
    names->mesh_names = loaded.event().meshes;
}

void draw_link(const SceneTreeViewer& viewer, const LinkView& link) {
    if (!ImGui::CollapsingHeader("Link", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const auto& record = link.link();
    const auto& all = viewer.model().components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias;
    const auto* inertias = link.index() < all.size() ? &all[link.index()] : nullptr;
    grid(fmt::format("{}", link.index()), [&] {
        row("Index", fmt::format("{}", link.index()));
        row("Name", name_or_none(record.name), true);
        row("Parent", record.parent ? fmt::format("{}", *record.parent) : std::string("None"));
        if (inertias == nullptr) return;
        const Eigen::Vector3f com = inertias->center_of_mass();
        row("Mass", fmt::format("{:.3f}", inertias->mass));
        row("CoM", fmt::format("[{:.3f}, {:.3f}, {:.3f}]", com.x(), com.y(), com.z()));
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted("Inertia");
        ImGui::TableSetColumnIndex(1);
        const Eigen::Matrix3f matrix = inertias->rotational.to_matrix();
        ImGui::BeginGroup();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (c > 0) ImGui::SameLine();
                ImGui::TextUnformatted(fmt::format("{:>8.6f}", matrix(r, c)).c_str());
            }
        }
        ImGui::EndGroup();
    });
}

void draw_geom(const SceneTreeViewer& viewer, std::size_t geometry) {
    if (!ImGui::CollapsingHeader("Geometry", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const auto& record = viewer.apparent().geometries[geometry];
    namespace geom = tarquen_scene_descriptor::multibody::geom;
    const auto shapes = tarquen_scene_descriptor::enum_form<geom::ShapeType>();
    grid(fmt::format("geom_{}", geometry), [&] {
        row("Index", fmt::format("{}", geometry));
        row("Name", name_or_none(record.name), true);
        row("Shape", std::string(shapes.variants[static_cast<std::size_t>(record.shape)]), true);
        row("CollisionMask", geom::display(record.collision_mask));
    });
}

void draw_colliders(const SceneTreeViewer& viewer, std::size_t geometry) {
    if (!ImGui::CollapsingHeader("Colliders", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const auto& map = viewer.apparent().geom_low_maps[geometry];
    if (!map.present || map.collider_count == 0) {
        ImGui::TextUnformatted("Empty");
        return;
    }
    const auto& colliders = viewer.scene().colliders;
    for (std::uint64_t c = map.first_collider; c < map.first_collider + map.collider_count && c < colliders.size(); ++c) {
        grid(fmt::format("collider_{}", c), [&] {
            row("Index", fmt::format("{}", c));
            row("Shape", colliders[c].shape.debug_text(), true);
        });
    }
}

void draw_selection_info(rp::World& world) {
    const BodyTextScope body_text;
    const std::vector<SelectionItem> items = world.resource<selection::SelectionState>().items;
    {
        const BodyTextScope heading(kHeadingSize);
        ImGui::TextUnformatted(fmt::format("Selected ({})", items.size()).c_str());
    }
    const auto* sim = world.get_resource<rararerud::rararerud::RarareRud>();
    std::optional<SceneTreeViewer> viewer;
    if (sim != nullptr && sim->model()) viewer.emplace(*sim->model());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        draw_item(world, viewer ? &*viewer : nullptr, items[i]);
        ImGui::PopID();
    }
}

}  // namespace zirivirid::ui::selection_info
