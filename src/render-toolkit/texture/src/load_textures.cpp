/*
 * Turns a scene's named texture descriptions into image handles. The environment sources are
 * settled first, because one choice decides how several entries are treated; then a single pass in
 * name order sends each description to the file, procedural or dynamic path. File textures are
 * requested from the asset server and finish loading later, procedural ones are painted at once,
 * and dynamic ones get an empty target plus an entry describing its tiles. Results gather in one
 * shared output, where skyboxes and environment maps sit under fixed names instead of their own. A
 * procedural or dynamic texture that is refused is logged and skipped, and the rest still load.
 */
#include <render_toolkit/io/texture/load_textures.hpp>

#include <render_toolkit/io/texture/build.hpp>
#include <render_toolkit/io/texture/procedural.hpp>
#include <render_toolkit/io/texture/settings.hpp>

#include <tarquen_scene_descriptor/visual/texture_size.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/overloaded.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace render_toolkit::io::texture {

namespace app = render_platform::app;
namespace render = render_platform::render;
namespace visual = tarquen_scene_descriptor::visual;

namespace {

constexpr std::string_view kLogTarget = "render_toolkit::io::texture";

using Textures = std::map<std::string, visual::Texture>;

/// The file texture of `type` with the smallest name, or null.
const std::string* choose_environment(const Textures& textures, TextureType type) {
    for (const auto& [name, texture] : textures) {
        if (texture.type_ == type && std::holds_alternative<visual::TextureSource::File>(texture.source.value)) return &name;
    }
    return nullptr;
}

// Holds the inputs by reference and gathers the results in out. It must not outlive the
// load_textures call that builds it, so callbacks that run later may not capture it.
struct Loader {
    const app::AssetServer& server;
    const app::AssetPath& directory;
    std::uint32_t instance_count;
    const std::map<std::string, TextureReads>& reads;
    LoadedTextures out;

    // Keeps the asset source of the scene directory, so a relative file is sought where the scene
    // came from. An absolute file replaces the directory, as the path operator defines.
    app::AssetPath resolve(const std::filesystem::path& file) const {
        return app::AssetPath(vorrik_utils::path::normalize_path(directory.path() / file)).with_source(directory.source());
    }

    // The edit is an opaque function that cannot be compared, so the key spells out in text what
    // it sets. A value newly captured by an edit must also go into its key, or two requests with
    // different settings would carry the same one.
    ImageHandle load_with(const app::AssetPath& path, std::function<void(WrappedImageLoaderSettings&)> edit, std::string key) const {
        return server.load_with_settings<render::Image, WrappedImageLoaderSettings>(path, std::move(edit), std::move(key));
    }

    ImageHandle load_d2(const app::AssetPath& path, const visual::Texture& texture, bool srgb) const {
        // Runs on a loading thread after the call returns: everything by value.
        return load_with(
            path,
            [mips = texture.gen_mipmaps, compress = texture.compress, srgb](WrappedImageLoaderSettings& s) {
                s.gen_mipmaps = mips;
                s.enable_compression = compress;
                s.image_settings.is_srgb = srgb;
                s.image_settings.sampler = file_texture_sampler();
            },
            fmt::format("2d srgb={} mips={} compress={}", srgb, texture.gen_mipmaps, texture.compress));
    }

    // The pointers diff, spec and hdr are the names picked by choose_environment, null where there
    // is none. An environment texture that was not picked falls through without a handle or a
    // message.
    void file(const std::string& name, const visual::Texture& texture, const std::filesystem::path& file, bool hdr_mode,
              const std::string* diff, const std::string* spec, const std::string* hdr) {
        const app::AssetPath path = resolve(file);
        const bool ktx2 = path.extension() == "ktx2";
        const bool srgb = texture.color_space == visual::ColorSpace::Srgb;
        switch (texture.type_) {
            case TextureType::D2: {
                const auto read = reads.find(name);
                // A name without an entry in reads gets this default instead of an error.
                const TextureReads how = read != reads.end() ? read->second : TextureReads{true, false};
                // Data is never decoded as sRGB; a map read only as data is not read as colour at all.
                out.images.insert_or_assign(name, std::pair{load_d2(path, texture, srgb && how.colour), texture.type_});
                // A map read both ways is requested twice. If it is declared sRGB, the colour copy
                // has the key "2d srgb=true ..." and this one "2d srgb=false ...", so the two stay
                // apart; if it is declared linear, both requests have the same path and key.
                if (how.data) out.data_images.insert_or_assign(name, load_d2(path, texture, false));
                break;
            }
            case TextureType::Skybox: {
                // A KTX2 file already holds six faces and its loader takes no settings, so the
                // grid and the colour space of the description are not used here.
                if (ktx2) {
                    // The fixed key means that a later skybox replaces an earlier one: of "dawn"
                    // and "noon", the image of "noon" remains.
                    out.images.insert_or_assign("skybox", std::pair{server.load<render::Image>(path), texture.type_});
                    break;
                }
                std::optional<SkyboxGrid> grid;
                // Both halves of the grid are needed. With one missing, the grid stays empty and
                // the loader treats the picture as a plain image without cutting faces from it.
                if (texture.grid_size && texture.grid_layout) grid = SkyboxGrid{(*texture.grid_size)[0], (*texture.grid_size)[1], *texture.grid_layout};
                std::string key = fmt::format("skybox srgb={}", srgb);
                if (grid) {
                    key += fmt::format(" grid={}x{}", grid->rows, grid->cols);
                    // The layout is part of the key because the same file cut in another face
                    // order gives a different cube.
                    for (const auto cell : grid->layout) key += fmt::format(" {}", static_cast<int>(cell));
                }
                out.images.insert_or_assign("skybox", std::pair{load_with(
                                                                    path,
                                                                    [grid, srgb](WrappedImageLoaderSettings& s) {
                                                                        // With a grid the image loader looks at neither of
                                                                        // these two flags. Without one they keep the picture
                                                                        // on the uncompressed, single-level path.
                                                                        s.gen_mipmaps = false;
                                                                        s.enable_compression = false;
                                                                        s.image_settings.is_srgb = srgb;
                                                                        s.image_settings.sampler = file_texture_sampler();
                                                                        s.extract_skybox = grid;
                                                                    },
                                                                    std::move(key)),
                                                                texture.type_});
                break;
            }
            case TextureType::EnvHDR: {
                // Just the picked HDR is used, and not at all when a prebaked pair takes
                // precedence.
                if (!hdr_mode || hdr == nullptr || *hdr != name) break;
                const ImageHandle source = server.load<render::Image>(path);
                // The two maps do not exist yet, so placeholders are registered under their final
                // names. The pending entry ties the source to these same handles, which lets the
                // results be matched to what callers already hold.
                const ImageHandle diffuse = server.add(environment_placeholder(16, 1, true));
                const ImageHandle specular = server.add(environment_placeholder(256, 5, false));
                out.images.insert_or_assign("diff_env_map", std::pair{diffuse, texture.type_});
                out.images.insert_or_assign("spec_env_map", std::pair{specular, texture.type_});
                out.pending_env = PendingEnvEntry{source, diffuse, specular};
                break;
            }
            case TextureType::EnvDiff:
                // In HDR mode a lone prebaked map is passed over, since both environment slots
                // then come from the HDR source. Without an HDR source a lone map is loaded and
                // the other slot stays absent.
                if (!hdr_mode && diff != nullptr && *diff == name) {
                    out.images.insert_or_assign("diff_env_map", std::pair{server.load<render::Image>(path), texture.type_});
                }
                break;
            case TextureType::EnvSpec:
                if (!hdr_mode && spec != nullptr && *spec == name) {
                    out.images.insert_or_assign("spec_env_map", std::pair{server.load<render::Image>(path), texture.type_});
                }
                break;
            case TextureType::Probe: out.images.insert_or_assign(name, std::pair{server.load<render::Image>(path), texture.type_}); break;
        }
    }

    void procedural(const std::string& name, const visual::Texture& texture, const visual::BuildinAttr& attr, ProceduralKind kind) {
        render::Image image;
        try {
            image = create_procedural_image(attr, kind, texture.type_, texture.gen_mipmaps, texture.compress);
        } catch (const TextureError& e) {
            // A bad description costs the scene this one texture; exceptions of other types still
            // reach the caller.
            vorrik_log::warn(kLogTarget, "Skipping texture '{}': {}", name, e.what());
            return;
        }
        // A checker is painted as a flat 2D image even when its type is Skybox, so it keeps its
        // own name and does not take the slot meant for a cube.
        const bool skybox = texture.type_ == TextureType::Skybox && kind != ProceduralKind::Checker;
        out.images.insert_or_assign(skybox ? std::string("skybox") : name, std::pair{server.add(std::move(image)), texture.type_});
    }

    // Creates the target image for a texture whose content arrives later. Its size is one tile, or
    // a grid of tiles when each instance needs its own.
    void dynamic(const std::string& name, const visual::Texture& texture, const visual::DynamicTextureDesc& desc) {
        if (desc.width == 0 || desc.height == 0) {
            vorrik_log::warn(kLogTarget, "Skipping Dynamic texture '{}': width and height must be non-zero", name);
            return;
        }
        for (const auto& [what, size] : {std::pair{"DynamicTextureDesc `width`", desc.width}, std::pair{"DynamicTextureDesc `height`", desc.height}}) {
            if (const auto refused = visual::check_texture_size(what, std::uint64_t{size})) {
                vorrik_log::warn(kLogTarget, "Skipping Dynamic texture '{}': {}", name, *refused);
                return;
            }
        }
        DynamicTextureEntry entry;
        // These stay the size of one tile even when the image becomes an atlas.
        entry.tile_width = desc.width;
        entry.tile_height = desc.height;
        entry.srgb_encoded = texture.color_space == visual::ColorSpace::Srgb;
        // Records the channels the description asked for; the target itself has four in either
        // format below.
        entry.channel_count = desc.channels;
        std::uint64_t width = desc.width;
        std::uint64_t height = desc.height;
        // A single instance needs no atlas, as its one tile is the whole image.
        if (desc.per_instance && instance_count >= 2) {
            const float root = std::ceil(std::sqrt(static_cast<float>(instance_count)));
            // A near-square grid: 5 instances give ceil(2.24) = 3 columns and (5 + 3 - 1) / 3 = 2
            // rows, so 256x128 tiles make a 768x256 atlas with one cell unused.
            const auto columns = static_cast<std::uint32_t>(std::min(root, static_cast<float>(std::numeric_limits<std::uint32_t>::max())));
            const std::uint64_t rows = (std::uint64_t{instance_count} + columns - 1) / columns;
            // Multiplied in 64 bits, so the limit is tested against the true size and not a
            // wrapped one.
            const std::uint64_t atlas_width = std::uint64_t{desc.width} * columns;
            const std::uint64_t atlas_height = std::uint64_t{desc.height} * rows;
            if (atlas_width > kMaxAtlasSide || atlas_height > kMaxAtlasSide) {
                // Here width, height and the atlas fields keep their earlier values, so the
                // instances share a single tile.
                vorrik_log::error(kLogTarget, "Atlas for '{}' would be {}x{}, exceeding max {}. Falling back to shared.", name, atlas_width,
                                  atlas_height, kMaxAtlasSide);
            } else {
                width = atlas_width;
                height = atlas_height;
                entry.atlas_columns = columns;
                entry.atlas_rows = static_cast<std::uint32_t>(rows);
                entry.instance_count = instance_count;
                entry.uses_atlas = true;
            }
        }
        render::Image image = render::Image::target(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                                     entry.srgb_encoded ? render::TextureFormat::rgba8_unorm_srgb : render::TextureFormat::rgba8_unorm);
        image.sampler = procedural_sampler();
        image.asset_usage = render::RenderAssetUsages::both;
        entry.image = server.add(std::move(image));
        // The handle is copied here before the entry is moved on the next line; in the other order
        // it would be read from a moved-from entry.
        out.images.insert_or_assign(name, std::pair{entry.image, texture.type_});
        out.dynamic_textures.insert_or_assign(name, std::move(entry));
    }
};

}  // namespace

// Shares the settings of the procedural sampler and differs in anisotropy, so a change there also
// reaches textures loaded from files.
render::SamplerDescriptor file_texture_sampler() {
    render::SamplerDescriptor s = procedural_sampler();
    s.anisotropy_clamp = 8;
    return s;
}

LoadedTextures load_textures(const std::map<std::string, visual::Texture>& textures, const app::AssetServer& asset_server,
                             const app::AssetPath& scene_asset_dir, std::uint32_t instance_count,
                             const std::map<std::string, TextureReads>& reads) {
    const std::string* diff = choose_environment(textures, TextureType::EnvDiff);
    const std::string* spec = choose_environment(textures, TextureType::EnvSpec);
    const std::string* hdr = choose_environment(textures, TextureType::EnvHDR);
    // A complete prebaked pair beats the HDR source. An HDR with a diffuse map but no specular one
    // still counts as HDR mode, and the diffuse map is then ignored.
    const bool hdr_mode = hdr != nullptr && !(diff != nullptr && spec != nullptr);
    if (hdr != nullptr && diff != nullptr && spec != nullptr) {
        vorrik_log::warn(kLogTarget,
                         "Ambiguous environment config: both EnvHDR and a prebaked EnvDiff/EnvSpec pair are present; using the prebaked pair "
                         "and ignoring EnvHDR.");
    }
    Loader loader{asset_server, scene_asset_dir, instance_count, reads, {}};
    for (const auto& entry : textures) {
        // Named references rather than a structured binding, which the
        // fuzzing build's clang 14 cannot capture in the lambdas below.
        const auto& name = entry.first;
        const auto& texture = entry.second;
        // Map names are unique, so a hit means that a fixed key was filled earlier: once a skybox
        // called "dawn" has taken "skybox", a later entry named "skybox" is skipped.
        if (loader.out.images.contains(name)) continue;
        // There is no catch-all handler, so a new source kind fails to compile until it is handled
        // here.
        std::visit(vorrik_utils::Overloaded{
                       [&](const visual::TextureSource::File& f) { loader.file(name, texture, f.value, hdr_mode, diff, spec, hdr); },
                       [&](const visual::TextureSource::Gradient& g) { loader.procedural(name, texture, g.value, ProceduralKind::Gradient); },
                       [&](const visual::TextureSource::Checker& c) { loader.procedural(name, texture, c.value, ProceduralKind::Checker); },
                       [&](const visual::TextureSource::Flat& f) { loader.procedural(name, texture, f.value, ProceduralKind::Flat); },
                       [&](const visual::TextureSource::Dynamic& d) { loader.dynamic(name, texture, d.value); },
                   },
                   texture.source.value);
    }
    // The move is written out because out is a member, which a plain return would copy.
    return std::move(loader.out);
}

}  // namespace render_toolkit::io::texture
