/*
 * Draws the details of what is selected: a count, then the type of each item and the sections that
 * suit it. A link shows its record and inertia, a geometry its record and colliders, and a mesh
 * adds its render assets and the link that owns its geometry. Each frame reads the shared
 * selection list and builds a viewer over the current model; without a model, the sections that
 * depend on it are left out. Asset names come from a table that an observer refills when render
 * assets have loaded.
 */
#include <zirivirid/ui/selection_info.hpp>

#include <zirivirid/ui/gui_text.hpp>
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

/// The buffers one frame of the panel formats its texts into.
struct Texts {
    // Has a buffer of its own, so that the cell texts formatted while the grid is open do not
    // overwrite the id the grid was given.
    Label id;
    Label value;
};

/// A striped two-column grid under `id`; `rows` fills it.
template <class Rows>
void grid(const char* id, Rows&& rows) {
    // ImGui returns false when the table is not visible, and EndTable may then not be called; the
    // rows are not formatted either.
    if (!ImGui::BeginTable(id, 2, ImGuiTableFlags_RowBg)) return;
    rows();
    ImGui::EndTable();
}

// Draws the value at once, so a caller can format the next row into the same buffer.
void row(const char* label, std::string_view value, bool wrapped = false) {
    ImGui::TableNextRow();
    ImGui::TableSetColumnIndex(0);
    ImGui::TextUnformatted(label);
    ImGui::TableSetColumnIndex(1);
    if (wrapped) {
        wrapped_text(value);
    } else {
        text(value);
    }
}

// The view points into the optional's string, which has to outlive it.
std::string_view name_or_none(const std::optional<std::string>& name) { return name ? std::string_view(*name) : "None"; }

// The sections for a geometry index both arrays without a check of their own, so this test has to
// come before them. A selected index can be out of range for the model now loaded.
bool has_geometry(const SceneTreeViewer& viewer, std::size_t geometry) {
    return geometry < viewer.apparent().geometries.size() && geometry < viewer.apparent().geom_low_maps.size();
}

/// `label: "name"` when the table knows the asset, the bare `label: {}` otherwise.
void asset_line(Label& out, std::string_view label, const std::optional<rp::UntypedAssetId>& id, const AssetNames& names) {
    // A missing id takes the same path as an id the table does not know, so both end in the bare
    // label.
    const auto found = id ? names.find(*id) : names.end();
    if (found != names.end()) {
        ImGui::TextUnformatted(format_label(out, "{}: \"{}\"", label, found->second));
    } else {
        // The doubled braces are printed as a literal pair, giving "Mesh: {}".
        ImGui::TextUnformatted(format_label(out, "{}: {{}}", label));
    }
}

std::optional<rp::UntypedAssetId> material_id(const rp::World& world, rp::Entity mesh) {
    // The standard material is tried first, so an entity carrying both kinds reports that one;
    // with neither, the result is empty.
    if (const auto* standard = world.get<rr::MeshMaterial3d<rr::StandardMaterial>>(mesh)) return standard->material.id().untyped();
    if (const auto* pbr = world.get<rr::MeshMaterial3d<render_toolkit::shader::PbrMaterial>>(mesh)) return pbr->material.id().untyped();
    return std::nullopt;
}

void renderable_info(const rp::World& world, rp::Entity mesh, Label& out) {
    ImGui::TextUnformatted(format_label(out, "Entity: {}", mesh));
    // Stands in when the world has no name table, so the lookups below need no null case. It is
    // static because the reference to it must stay valid through the function.
    static const AssetsInfoMap kNoNames;
    const AssetsInfoMap* names = world.get_resource<AssetsInfoMap>();
    const AssetsInfoMap& table = names != nullptr ? *names : kNoNames;
    // A selected entity may have been despawned since, so its components are read only while it is
    // alive. The lines are still drawn, with empty names.
    const bool alive = world.is_alive(mesh);
    asset_line(out, "Material", alive ? material_id(world, mesh) : std::nullopt, table.material_names);
    const rr::Mesh3d* shown = alive ? world.get<rr::Mesh3d>(mesh) : nullptr;
    asset_line(out, "Mesh", shown != nullptr ? std::optional(shown->mesh.id().untyped()) : std::nullopt, table.mesh_names);
}

void draw_item(const rp::World& world, const SceneTreeViewer* viewer, const SelectionItem& item, Label& out) {
    ImGui::TextUnformatted(format_label(out, "type: {}", selection::type_name(item)));
    ImGui::Separator();
    if (const auto* link = std::get_if<LinkItem>(&item)) {
        // Without a model a link or a geometry shows nothing beyond its type.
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
    // Needs only the world and not the model, so it comes before the viewer check and stays
    // available without one.
    if (ImGui::CollapsingHeader("Renderable Info")) renderable_info(world, mesh.mesh, out);
    if (viewer == nullptr || !has_geometry(*viewer, mesh.geometry)) return;
    draw_geom(*viewer, mesh.geometry);
    draw_colliders(*viewer, mesh.geometry);
    // The owning link is optional; a geometry without one ends after its colliders.
    if (const auto& owner = viewer->apparent().geometries[mesh.geometry].link) {
        if (const std::optional<LinkView> view = viewer->find_link(*owner)) draw_link(*viewer, *view);
    }
}

}  // namespace

void on_render_assets_loaded(rp::Trigger<AssetsHandleKeyEvent> loaded, rp::ResMut<AssetsInfoMap> names) {
    // Both tables are replaced rather than merged, so names from an earlier load are gone
    // afterwards.
    names->material_names = loaded.event().materials;
    names->mesh_names = loaded.event().meshes;
}

void draw_link(const SceneTreeViewer& viewer, const LinkView& link) {
    if (!ImGui::CollapsingHeader("Link", ImGuiTreeNodeFlags_DefaultOpen)) return;
    const auto& record = link.link();
    const auto& all = viewer.model().components().get<rararerud_hl::model::link::ApparentLinkInertias>().inertias;
    // The inertia list is checked separately from the links; if it is too short for this index,
    // the mass, centre and inertia rows are left out.
    const auto* inertia = link.index() < all.size() ? &all[link.index()] : nullptr;
    Texts texts;
    Label& value = texts.value;
    // The link index is the table's id. Two selected items that show the same link stay apart
    // through the id pushed around each item.
    grid(format_label(texts.id, "{}", link.index()), [&] {
        row("Index", format_label(value, "{}", link.index()));
        row("Name", name_or_none(record.name), true);
        row("Parent", record.parent ? std::string_view(format_label(value, "{}", *record.parent)) : std::string_view("None"));
        // Leaves only the row callback, so the grid still closes its table.
        if (inertia == nullptr) return;
        const Eigen::Vector3f com = inertia->center_of_mass();
        row("Mass", format_label(value, "{:.3f}", inertia->mass));
        row("CoM", format_label(value, "[{:.3f}, {:.3f}, {:.3f}]", com.x(), com.y(), com.z()));
        // Laid out by hand, because row() takes a single text and this cell holds nine.
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextUnformatted("Inertia");
        ImGui::TableSetColumnIndex(1);
        const Eigen::Matrix3f matrix = inertia->rotational.to_matrix();
        ImGui::BeginGroup();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                if (c > 0) ImGui::SameLine();
                // A width of 8 with six decimals fits 0.500000 exactly; -0.500000 takes nine
                // characters and so shifts the rest of its line by one. Each number is drawn
                // before the buffer is used for the next.
                ImGui::TextUnformatted(format_label(value, "{:>8.6f}", matrix(r, c)));
            }
        }
        ImGui::EndGroup();
    });
}

void draw_geom(const SceneTreeViewer& viewer, std::size_t geometry) {
    if (!ImGui::CollapsingHeader("Geometry", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // The index is not checked here, so the caller must have made sure it is in range.
    const auto& record = viewer.apparent().geometries[geometry];
    namespace geom = tarquen_scene_descriptor::multibody::geom;
    const auto shapes = tarquen_scene_descriptor::enum_form<geom::ShapeType>();
    Texts texts;
    grid(format_label(texts.id, "geom_{}", geometry), [&] {
        row("Index", format_label(texts.value, "{}", geometry));
        row("Name", name_or_none(record.name), true);
        // The enum's numeric value picks the name, which relies on the variants being listed in
        // that same order.
        row("Shape", shapes.variants[static_cast<std::size_t>(record.shape)], true);
        row("CollisionMask", geom::display(record.collision_mask));
    });
}

void draw_colliders(const SceneTreeViewer& viewer, std::size_t geometry) {
    if (!ImGui::CollapsingHeader("Colliders", ImGuiTreeNodeFlags_DefaultOpen)) return;
    // Like the geometry section, this relies on the caller for a valid index. An absent entry and
    // one with a count of zero both show as "Empty".
    const auto& map = viewer.apparent().geom_low_maps[geometry];
    if (!map.present || map.collider_count == 0) {
        ImGui::TextUnformatted("Empty");
        return;
    }
    const auto& colliders = viewer.scene().colliders;
    Texts texts;
    // The colliders of a geometry lie in one run. A first index of 4 with a count of 3 visits 4, 5
    // and 6, and the second condition stops after 5 if the scene holds just six colliders.
    for (std::uint64_t c = map.first_collider; c < map.first_collider + map.collider_count && c < colliders.size(); ++c) {
        grid(format_label(texts.id, "collider_{}", c), [&] {
            row("Index", format_label(texts.value, "{}", c));
            row("Shape", colliders[c].shape.debug_text(), true);
        });
    }
}

void draw_selection_info(rp::World& world) {
    const BodyTextScope body_text;
    const std::vector<SelectionItem>& items = world.resource<selection::SelectionState>().items;
    Label line;
    {
        // Lives only in the inner block, so the heading size ends before the items are drawn.
        const BodyTextScope heading(kHeadingSize);
        ImGui::TextUnformatted(format_label(line, "Selected ({})", items.size()));
    }
    const auto* sim = world.get_resource<rararerud::rararerud::RarareRud>();
    std::optional<SceneTreeViewer> viewer;
    // The viewer is built only when both the simulation and its model exist; otherwise the items
    // are handed a null pointer.
    if (sim != nullptr && sim->model()) viewer.emplace(*sim->model());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Items of the same type draw headers with the same text, so the position in the list is
        // pushed as an id to keep their open states apart.
        ImGui::PushID(static_cast<int>(i));
        draw_item(world, viewer ? &*viewer : nullptr, items[i], line);
        ImGui::PopID();
    }
}

}  // namespace zirivirid::ui::selection_info
