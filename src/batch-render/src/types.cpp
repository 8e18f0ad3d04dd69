/*
 * Describes what each render mode yields and keeps the table from objects and worlds to entities.
 * Recording fills rows indexed by world, and removing a world closes the gap in those rows; both
 * set the dirty flag. The grid size of an output follows from the world count.
 */
#include <batch_render/types.hpp>

#include <cmath>

namespace batch_render::types {
namespace app = render_platform::app;

std::string_view name_of(BatchRenderMode mode) noexcept {
    switch (mode) {
        case BatchRenderMode::Rgb: return "Rgb";
        case BatchRenderMode::RgbDepth: return "RgbDepth";
        case BatchRenderMode::Rgba: return "Rgba";
        case BatchRenderMode::LinearUnnormalizedDepth: return "LinearUnnormalizedDepth";
        case BatchRenderMode::Segmentation: return "Segmentation";
    }
    return "Unknown";
}

std::uint32_t channel_count(BatchRenderMode mode) noexcept {
    switch (mode) {
        case BatchRenderMode::Rgb: return 3;
        // Depth takes the fourth channel here, alpha in the next mode.
        case BatchRenderMode::RgbDepth:
        case BatchRenderMode::Rgba: return 4;
        case BatchRenderMode::LinearUnnormalizedDepth:
        case BatchRenderMode::Segmentation: return 1;
    }
    return 0;
}

// Segmentation counts as colour because its ids are kept in the colour image.
bool has_color(BatchRenderMode mode) noexcept { return mode != BatchRenderMode::LinearUnnormalizedDepth; }

bool has_depth(BatchRenderMode mode) noexcept {
    return mode == BatchRenderMode::RgbDepth || mode == BatchRenderMode::LinearUnnormalizedDepth;
}

namespace {

// Skipped worlds are padded with placeholders, and an entity already in the slot is replaced.
void place(std::vector<app::Entity>& row, std::size_t world_index, app::Entity entity) {
    if (row.size() <= world_index) row.resize(world_index + 1, app::Entity::PLACEHOLDER);
    row[world_index] = entity;
}

}  // namespace

void BatchWorldInfo::record_entity(app::Entity entity, std::size_t world_index, bool camera, std::size_t object_index) {
    if (camera) {
        if (cameras.size() <= object_index) cameras.resize(object_index + 1);
        place(cameras[object_index], world_index, entity);
    } else {
        // Bundles of one object arrive in spawn order in every world: the
        // first row of the object whose slot of this world is free takes it.
        std::size_t bundles = 0;
        MeshRow* free_row = nullptr;
        for (MeshRow& row : meshes) {
            if (row.object_index != object_index) continue;
            ++bundles;
            if (row.worlds.size() <= world_index || row.worlds[world_index] == app::Entity::PLACEHOLDER) {
                free_row = &row;
                break;
            }
        }
        // No row had room, so bundles now equals the object's row count and becomes the index of
        // the new one.
        if (free_row == nullptr) free_row = &meshes.emplace_back(MeshRow{object_index, bundles, {}});
        place(free_row->worlds, world_index, entity);
    }
    // The highest index seen decides the count, so worlds without an entity in between are counted
    // too.
    if (world_count < world_index + 1) world_count = world_index + 1;
    dirty = true;
}

bool BatchWorldInfo::remove_world(std::size_t world_index) {
    if (world_index >= world_count) return false;
    const auto erase = [world_index](std::vector<app::Entity>& row) {
        // Later worlds move down by one, and a row too short to reach this world stays as it is.
        if (world_index < row.size()) row.erase(row.begin() + static_cast<std::ptrdiff_t>(world_index));
    };
    for (MeshRow& row : meshes) erase(row.worlds);
    for (auto& row : cameras) erase(row);
    --world_count;
    dirty = true;
    return true;
}

void BatchRenderOutputs::clear_generated_resources() {
    images.clear();
    world_count = 0;
    ++generation;
}

// Gives the smallest square grid that holds the worlds: for 5 the root truncates to 2, 4 tiles are
// too few, so the result is 3. Zero worlds give 0.
std::uint32_t tiles_per_side(std::size_t world_count) noexcept {
    auto t = static_cast<std::uint32_t>(std::sqrt(static_cast<float>(world_count)));
    if (static_cast<std::size_t>(t) * t < world_count) ++t;
    return t;
}

}  // namespace batch_render::types
