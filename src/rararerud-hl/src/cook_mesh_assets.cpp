/*
 * Registers the loaded mesh sources with the cooking builder, binds their materials and textures,
 * and runs the cooking. Each source is matched to its in-file meshes by path, and the selected
 * ones are made canonical and attached to the source under its asset name. A mesh the builder
 * rejects is skipped with a warning, and the reason is kept in case cooking later finds the whole
 * source missing. Failures of the cooking itself leave as compile errors.
 */
#include "rararerud_hl/cook_mesh_assets.hpp"

#include <rararerud_mesh_cooking/pipeline.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_log/progress.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_set>

namespace rararerud_hl::tsd2model {

namespace {

namespace vf = vorrik_utils::format;
namespace cooking = rararerud_mesh_cooking::pipeline;
using asset::InFileMeshMaterial;
using asset::LoadedMeshSource;
using error::CompileError;

// {"a", "b"}
std::string name_set(const std::set<std::string>& names) {
    std::string out = "{";
    for (const std::string& name : names) {
        // Longer than the opening brace means a name has already been written.
        if (out.size() > 1) out += ", ";
        out += vf::quoted(name);
    }
    return out + "}";
}

// Collects what registration produces: the builder's meshes, the material tables written straight
// into the caller's set and metadata, and the reasons for empty sources. It holds references to
// the set and the metadata, so both must outlive it.
class MeshRegistration {
public:
    MeshRegistration(asset::MeshModelSet& set, MeshModelMetadata& metadata)
        : set_(set), metadata_(metadata) {}

    // An empty using_meshes selects every in-file mesh. Otherwise each requested name must exist
    // in the file: asking for "a" and "b" when the file holds only "a" leaves "b" in the remaining
    // set and throws.
    void register_source(const LoadedMeshSource& source, const std::vector<InFileMeshMaterial>& in_file) {
        std::set<std::string> remaining = source.using_meshes;
        std::vector<std::string> skipped;
        bool registered = false;
        for (const InFileMeshMaterial& mesh : in_file) {
            const bool selected = source.using_meshes.empty() || source.using_meshes.contains(mesh.name);
            // Done before the mesh is registered, so a requested mesh that gets rejected counts as
            // skipped, not as missing from the file.
            remaining.erase(mesh.name);
            if (!selected) continue;
            if (std::optional<std::string> why = register_mesh(source, mesh)) {
                skipped.push_back(std::move(*why));
            } else {
                registered = true;
            }
        }
        if (!registered) {
            // Said here, where it is known: the cooking only finds the source missing.
            empty_.insert_or_assign(source.asset_name,
                                    fmt::format("mesh source {} is empty: {} {}", vf::quoted(source.asset_name), source.path.display(),
                                                skipped.empty() ? std::string("holds no mesh")
                                                                : "holds no mesh that cleaning leaves: " + fmt::format("{}", fmt::join(skipped, "; "))));
        }
        // A missing name is an error even when other meshes of the source were registered.
        if (!remaining.empty()) {
            throw CompileError(CompileError::InvalidInput{
                fmt::format("mesh source {} references missing in-file meshes: {}", vf::quoted(source.asset_name),
                            name_set(remaining))});
        }
    }

    cooking::MeshCookingBuilder& builder() { return builder_; }
    /// Why each source that registered no mesh has none.
    const std::map<std::string, std::string>& empty() const { return empty_; }

private:
    /// Why the mesh was skipped, or none when it was registered.
    std::optional<std::string> register_mesh(const LoadedMeshSource& source, const InFileMeshMaterial& mesh) {
        // The id comes from the builder and ties the source, its transform and its collision
        // settings to the canonical mesh. Both calls sit in one try block, so a failure in either
        // skips the mesh before any material is bound.
        std::size_t id = 0;
        try {
            id = builder_.canonicalize(cooking::canonical_path(source.path, mesh.name), source.asset_name, mesh.name,
                                      mesh.mesh);
            builder_.register_source_mesh(source.asset_name, id, source.transform, source.collision_cooking);
        } catch (const cooking::error::MeshCookingError& failure) {
            vorrik_log::warn(kLogTarget, "skipping invalid mesh asset {} in {}#{}: {}", vf::quoted(source.asset_name),
                             source.path.display(), mesh.name, failure.what());
            return failure.what();
        }
        const std::string path = source.path.with_in_file_path(mesh.name).display();
        // A mesh that several assets share is bound to its material once.
        if (bound_.insert(path).second) bind_material(source, mesh, path, id);
        return std::nullopt;
    }

    void bind_material(const LoadedMeshSource& source, const InFileMeshMaterial& mesh, const std::string& path,
                       std::size_t canonical_id) {
        std::optional<std::string> material_key;
        // A copy, because the texture name is rewritten below while the loaded mesh is const.
        std::optional<tarquen_scene_descriptor::visual::Material> material = mesh.material;
        if (mesh.texture) {
            if (!mesh.texture->name) vorrik_utils::panic("missing texture name");
            if (material) {
                // Keyed by its file like the material, which then names it so:
                // two files may each name their own "base.jpg".
                std::string texture_key = source.path.with_in_file_path(*mesh.texture->name).display();
                set_.textures.insert_or_assign(texture_key, *mesh.texture);
                material->texture_name = std::move(texture_key);
            } else {
                // Without a material there is nothing to carry the texture's name, so the texture
                // is not stored at all.
                vorrik_log::error(kLogTarget, "Texture {} is provided but no material is set in {}, will not apply texture.",
                                  *mesh.texture->name, vf::quoted(source.asset_name));
            }
        }
        if (material) {
            // Prefixed with the file's path, so materials of the same name in two files stay
            // apart.
            material_key = source.path.with_in_file_path(material->name).display();
            set_.materials.insert_or_assign(*material_key, std::move(*material));
        }
        // Recorded even when the mesh has no material; the empty key then says so. The next line
        // moves the key away, so this one has to copy it first.
        set_.mesh_materials.insert_or_assign(canonical_id, material_key);
        metadata_.materials.insert_or_assign(path, std::move(material_key));
    }

    asset::MeshModelSet& set_;
    MeshModelMetadata& metadata_;
    cooking::MeshCookingBuilder builder_;
    std::unordered_set<std::string> bound_;
    std::map<std::string, std::string> empty_;
};

const std::vector<InFileMeshMaterial>* in_file_meshes_of(const asset::AssetLoadOutput& loaded,
                                                         const tarquen_scene_descriptor::assets::AssetPath& path) {
    // Compares paths one by one; the first matching entry wins, and null means the path has no
    // entry.
    const auto found = std::find_if(loaded.in_file_meshes.begin(), loaded.in_file_meshes.end(),
                                    [&](const auto& entry) { return entry.first == path; });
    return found == loaded.in_file_meshes.end() ? nullptr : &found->second;
}

}  // namespace

CookedMeshAssets cook_mesh_assets(asset::AssetLoadOutput loaded, const tarquen_scene_descriptor::World& world,
                                  const compile::progress::ProgressReporter& progress) {
    CookedMeshAssets out;
    // Inserted before any source is registered, so a material or texture bound from a mesh file
    // replaces an entry with the same key.
    out.meshes.materials.insert(loaded.materials.begin(), loaded.materials.end());
    out.meshes.textures.insert(loaded.textures.begin(), loaded.textures.end());
    out.hfields = std::move(loaded.hfields);

    MeshRegistration registration(out.meshes, out.metadata);
    vorrik_log::ProgressLog log(kLogTarget, "welding mesh vertices", loaded.mesh_sources.size());
    for (const LoadedMeshSource& source : loaded.mesh_sources) {
        const std::vector<InFileMeshMaterial>* in_file = in_file_meshes_of(loaded, source.path);
        // A path with no entry at all is an error here, unlike a file that was read but holds no
        // mesh, which is only noted as empty.
        if (in_file == nullptr) throw CompileError(CompileError::MeshNotFound{source.path.display()});
        registration.register_source(source, *in_file);
        log.advance(source.path.display());
    }

    // Captures the reporter by reference, which is enough because it is used only during the build
    // call below.
    const cooking::ProgressReporter forward = [&](std::string_view stage, float fraction) {
        progress.send_progress({stage, fraction});
    };
    try {
        // This uses up the builder inside the registration. The map of empty sources is a separate
        // member and can still be read in the handler.
        auto [meshes, artifacts] = std::move(registration.builder()).build(world.simulate_option, world, forward);
        out.meshes.meshes = std::move(meshes);
        out.artifacts = std::move(artifacts);
    } catch (const cooking::error::MeshCookingError& failure) {
        if (const auto* missing = std::get_if<cooking::error::MeshCookingError::UnregisteredSource>(&failure.value())) {
            // If the missing source was seen but yielded no mesh, the recorded reason says more
            // than the cooking's own message. Any other missing source falls through to the
            // general error.
            if (const auto empty = registration.empty().find(missing->source); empty != registration.empty().end()) {
                throw CompileError(CompileError::MeshCooking{empty->second});
            }
        }
        throw CompileError(CompileError::MeshCooking{failure.what()});
    } catch (const vorrik_utils::Error& failure) {
        throw CompileError(CompileError::InvalidInput{failure.what()});
    }
    return out;
}

}  // namespace rararerud_hl::tsd2model
