/*
 * Turns the asset elements of parsed MJCF sections into one AssetSpecs of meshes, textures,
 * materials, height fields and Gaussian clouds, stored by string key. compile_assets drives the
 * work: it picks the key, runs the matching compile helper inside at_element with the element's
 * info text, and stores the result. The helpers share no mutable state; they fill defaults for
 * unset attributes and throw LoadError for values they refuse. Section order matters, because a
 * later texture, material, height field or cloud replaces an earlier one with the same key, while
 * a repeated mesh key is an error.
 */
#include "mjcf2tsd/assets.hpp"

#include "mjcf2tsd/body.hpp"
#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>
#include <tarquen_scene_descriptor/visual/texture_size.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace mjcf2tsd {
namespace {

namespace as = tarquen_scene_descriptor::assets;
namespace vis = tarquen_scene_descriptor::visual;
using common_compiler::LoadError;
constexpr std::string_view kCommonTarget = "mjcf2tsd::common";

// Splits a flat float list into fixed-size Eigen vectors, taking the group size from the vector
// type at compile time.
template <class T>
std::vector<T> groups(const std::vector<float>& values) {
    constexpr std::size_t kSize = T::RowsAtCompileTime;
    // Integer division sets the count: 6 floats make two Vector3f, and a tail too short to fill a
    // group is not copied.
    std::vector<T> out(values.size() / kSize);
    for (std::size_t i = 0; i < out.size(); ++i) {
        for (std::size_t k = 0; k < kSize; ++k) out[i][static_cast<Eigen::Index>(k)] = values[i * kSize + k];
    }
    return out;
}

// Chooses between a file reference and an inline buffer. A file wins: when one is set, inline
// vertices, normals and faces are not even parsed.
as::MeshSource mesh_source(const mjcf::Mesh& mesh, const std::string& key) {
    if (mesh.file) return {as::MeshSource::Path{*mesh.file, {}}};
    auto vertices = mesh.parse_vertex();
    // Faces or normals alone would index nothing.
    if (!vertices || vertices->empty()) {
        throw LoadError::compile(fmt::format("mesh '{}' should have vertices or file {}", key, mesh.info));
    }
    as::MeshData data;
    data.name = key;
    data.vertices = groups<Eigen::Vector3f>(*vertices);
    // Texture coordinates, normals and faces are optional; a missing list leaves its field unset
    // rather than empty.
    if (auto coords = mesh.parse_texcoord()) data.texcoord = groups<Eigen::Vector2f>(*coords);
    if (auto normals = mesh.parse_normal()) data.normal = groups<Eigen::Vector3f>(*normals);
    if (auto faces = mesh.parse_face()) {
        // Three consecutive indices form one triangle, so the faces 0 1 2 2 1 3 become {0, 1, 2}
        // and {2, 1, 3}.
        data.triangles.emplace(faces->size() / 3);
        for (std::size_t i = 0; i < data.triangles->size(); ++i) {
            (*data.triangles)[i] = {(*faces)[3 * i], (*faces)[3 * i + 1], (*faces)[3 * i + 2]};
        }
    }
    // Validation has to wait until all lists are in place, and must come before data is moved into
    // the buffer below.
    if (auto failure = data.validate()) throw LoadError::compile(fmt::format("{} {}", *failure, mesh.info));
    return {as::MeshSource::Buffer{std::move(data)}};
}

// Builds the mesh source first, then overrides only those parts of the transform whose attributes
// are present; the rest keep the defaults of MeshAsset.
as::MeshAsset compile_mesh(const mjcf::Mesh& mesh, const std::string& key) {
    as::MeshAsset out;
    out.source = mesh_source(mesh, key);
    if (mesh.refpos) out.transform.position = Eigen::Vector3f((*mesh.refpos)[0], (*mesh.refpos)[1], (*mesh.refpos)[2]);
    if (mesh.refquat) {
        const auto& q = *mesh.refquat;
        // Eigen's four-scalar constructor takes w first, so refquat is read in the order w, x, y,
        // z, although coeffs() stores w last.
        Eigen::Quaternionf rotation(q[0], q[1], q[2], q[3]);
        const float norm = rotation.norm();
        // Written as a negated comparison so that a NaN norm is refused along with zero; either
        // would spoil the division below.
        if (!(norm > 0.0F)) {
            throw LoadError::compile(fmt::format("mesh '{}' has a zero-length refquat {}", key, mesh.info));
        }
        rotation.coeffs() /= norm;
        out.transform.rotation = rotation;
    }
    if (mesh.scale) out.transform.scale = Eigen::Vector3f((*mesh.scale)[0], (*mesh.scale)[1], (*mesh.scale)[2]);
    // An unset acd counts as false, so convex decomposition is used only when the mesh asks for
    // it.
    out.collision_cooking =
        mesh.acd.value_or(false) ? as::MeshCollisionCookPolicy::ConvexDecomposition : as::MeshCollisionCookPolicy::Default;
    return out;
}

/// A generated image's side: a whole number of pixels within the bound.
float pixels(float value, std::string_view what, const std::string& key, const mjcf::Texture& texture) {
    // The negation also refuses NaN. 256 passes, while 0, -4 and 2.5 fail, the last because trunc
    // gives 2. A width or height left unset arrives here as 0 and is therefore reported as an
    // error.
    if (!(value > 0.0F && std::trunc(value) == value)) {
        throw LoadError::compile(fmt::format("texture '{}' {} must be a positive whole number, got {} {}", key, what,
                                             vorrik_utils::format::display_f32(value), texture.info));
    }
    if (auto failure = vis::check_texture_size(fmt::format("texture '{}' {}", key, what), value)) {
        throw LoadError::compile(*failure);
    }
    return value;
}

// Compiles one texture, or returns nullopt for a kind that is skipped with a warning instead of
// stopping the load. The source is a file, a dynamic image or a generated pattern, depending on
// builtin.
std::optional<vis::Texture> compile_texture(const mjcf::Texture& texture, const std::string& key,
                                            const CompileOptions& options) {
    // Indexed by the numeric value of mjcf::TextureType, so the entries must stay in the order of
    // that enum. A value past the end makes at() throw.
    static constexpr std::array kTypes{vis::TextureType::D2,      vis::TextureType::D2,      vis::TextureType::Skybox,
                                       vis::TextureType::EnvHDR,  vis::TextureType::EnvDiff, vis::TextureType::EnvSpec,
                                       vis::TextureType::Probe};
    // Cube has to leave before the table lookup, which would otherwise give it some other type.
    if (texture.type_ == mjcf::TextureType::Cube) {
        vorrik_log::warn(kCommonTarget, "Cube texture is not supported yet");
        return std::nullopt;
    }
    vis::Texture out;
    out.name = key;
    out.type_ = kTypes.at(static_cast<std::size_t>(texture.type_));
    const float width = texture.width.value_or(0.0F);
    // A skybox takes its height from its width and ignores the height attribute: width 256 gives
    // 1536, six square faces in one column. Without a width the result is 0, which pixels()
    // refuses if the image is generated or dynamic.
    const float height = out.type_ == vis::TextureType::Skybox ? (texture.width ? 6.0F * width : 0.0F)
                                                                : texture.height.value_or(0.0F);
    // An unset nchannel does not compare equal to 0, so only an explicit 0 is refused here.
    if (texture.nchannel == std::uint8_t{0}) {
        throw LoadError::compile(fmt::format("texture '{}' nchannel must not be 0 {}", key, texture.info));
    }
    const mjcf::Builtin builtin = texture.builtin.value_or(mjcf::Builtin::None);
    // An unset builtin means None, and then the file is the only possible source. Width and height
    // are not checked on this path.
    if (builtin == mjcf::Builtin::None) {
        if (!texture.file) throw LoadError::compile("texture file should be set when builtin is none");
        out.source.value = vis::TextureSource::File{*texture.file};
    } else if (builtin == mjcf::Builtin::Dynamic) {
        // Dynamic images need both sides given, since the fallback 0 does not pass pixels(). The
        // casts to unsigned are exact because pixels() has already ensured positive whole numbers.
        out.source.value = vis::TextureSource::Dynamic{
            {static_cast<std::uint32_t>(pixels(width, "width", key, texture)),
             static_cast<std::uint32_t>(pixels(height, "height", key, texture)), texture.nchannel.value_or(3),
             texture.per_instance.value_or(false)}};
    } else {
        // Also indexed by enum value: the order must match mjcf::BuiltInMark.
        static constexpr std::array kMarks{vis::Mark::None_, vis::Mark::Edge, vis::Mark::Cross, vis::Mark::Random};
        // The three generated patterns share one attribute set. Unset colours fall back to light
        // grey 0.8, mid grey 0.5 and white marks.
        const vis::BuildinAttr attr{texture.rgb1.value_or(std::array{0.8F, 0.8F, 0.8F}),
                                    texture.rgb2.value_or(std::array{0.5F, 0.5F, 0.5F}),
                                    pixels(width, "width", key, texture),
                                    pixels(height, "height", key, texture),
                                    kMarks.at(static_cast<std::size_t>(texture.mark.value_or(mjcf::BuiltInMark::None))),
                                    texture.markrgb.value_or(std::array{1.0F, 1.0F, 1.0F})};
        if (builtin == mjcf::Builtin::Gradient) out.source.value = vis::TextureSource::Gradient{attr};
        if (builtin == mjcf::Builtin::Checker) out.source.value = vis::TextureSource::Checker{attr};
        if (builtin == mjcf::Builtin::Flat) out.source.value = vis::TextureSource::Flat{attr};
    }
    // Everything other than an explicit Linear is treated as sRGB.
    out.color_space = texture.color_space == mjcf::ColorSpace::Linear ? vis::ColorSpace::Linear : vis::ColorSpace::Srgb;
    out.gen_mipmaps = true;
    out.compress = options.compress;
    out.grid_size = texture.gridsize;
    if (texture.gridlayout) out.grid_layout = convert_skybox_layout(*texture.gridlayout);
    // Runs last so that it sees the finished texture, including the grid layout and source set
    // above.
    if (auto failure = vis::tsd_read_check(out)) throw LoadError::compile(fmt::format("texture '{}': {}", key, *failure));
    return out;
}

// A single emission number is the share of the material's colour it emits,
// each channel held to the colour range.
std::array<float, 4> emission_color(const mjcf::Material& material) {
    // No emission attribute means black with alpha 0, whereas a single number below always yields
    // alpha 1.
    if (!material.emission) return {0.0F, 0.0F, 0.0F, 0.0F};
    const std::vector<float>& given = *material.emission;
    // Four values are taken as a finished colour: they are neither scaled by rgba nor capped here.
    if (given.size() == 4) return {given[0], given[1], given[2], given[3]};
    const std::array<float, 4> rgba = material.rgba.value_or(std::array{1.0F, 1.0F, 1.0F, 1.0F});
    // Any other count uses the first value alone. With rgba 0.8 0.4 0.2 1, a share of 0.5 gives
    // 0.4 0.2 0.1, and a share of 2 gives 1.0 0.8 0.4, the red being capped from 1.6.
    const float share = given.at(0);
    return {std::min(share * rgba[0], 1.0F), std::min(share * rgba[1], 1.0F), std::min(share * rgba[2], 1.0F), 1.0F};
}

// Copies one material, replacing unset attributes with defaults. The name is mandatory because
// compile_assets uses it as the key, and unlike meshes there is no file to derive one from.
vis::Material compile_material(const mjcf::Material& material) {
    if (!material.name) throw LoadError::compile("missing name for material element");
    vis::Material out;
    out.name = *material.name;
    out.color = checked_color(material.rgba.value_or(std::array{1.0F, 1.0F, 1.0F, 1.0F}));
    // Blending is switched on by an explicit alpha below 1; an unset rgba or an alpha of 1 keeps
    // the default alpha mode.
    if (material.rgba && (*material.rgba)[3] < 1.0F) out.alpha_mode.value = vis::AlphaMode::Blend{};
    out.emissive = checked_color(emission_color(material));
    out.texture_name = material.texture;
    out.tex_repeat = material.texrepeat.value_or(std::array{1.0F, 1.0F});
    out.tex_uniform = material.texuniform.value_or(false);
    out.reflectance = material.reflectance.value_or(0.0F);
    out.metallic = material.metallic.value_or(0.0F);
    out.roughness = material.roughness.value_or(0.0F);
    out.emissive_intensity = material.emissionintensity.value_or(0.0F);
    // detailpara packs two things: the first two numbers are the repeat, the third is the
    // strength.
    if (material.detailpara) {
        out.detail_repeat = {(*material.detailpara)[0], (*material.detailpara)[1]};
        out.detail_strength = (*material.detailpara)[2];
    }
    const std::int32_t depth_bias = material.depthbias.value_or(0);
    // Must precede the cast to unsigned, where -1 would turn into 4294967295.
    if (depth_bias < 0) {
        throw LoadError::compile(fmt::format("material '{}' depthbias must not be negative {}", out.name, material.info));
    }
    out.depth_bias = static_cast<std::uint32_t>(depth_bias);
    out.cast_shadow = material.castshadow.value_or(true);
    // Indexed by the numeric value of the layer's role, so the order must follow that enum. Two
    // positions deliberately share Rgb, the first and the last.
    static constexpr std::array kRoles{vis::MaterialRole::Rgb,      vis::MaterialRole::Normal, vis::MaterialRole::Orm,
                                       vis::MaterialRole::Emissive, vis::MaterialRole::Rgba,
                                       vis::MaterialRole::DetailNormal, vis::MaterialRole::Rgb};
    for (const mjcf::Layer& layer : material.layers) {
        out.layers.push_back({layer.texture, kRoles.at(static_cast<std::size_t>(layer.role))});
    }
    return out;
}

// Compiles a height field from either a file or inline elevation samples. The size is checked for
// both; the sample counts are checked only for inline data.
as::HFieldSource compile_hfield(const mjcf::HField& hfield, const std::string& key) {
    // The collider divides by the extents and the cell counts.
    for (int i = 0; i < 3; ++i) {
        // The positive test refuses NaN as well, and isfinite catches infinity.
        if (!(hfield.size[i] > 0.0F && std::isfinite(hfield.size[i]))) {
            throw LoadError::compile(fmt::format("height field '{}' size {} must be positive and finite, got {} {}", key,
                                                 i, vorrik_utils::format::display_f32(hfield.size[i]), hfield.info));
        }
    }
    as::HFieldSource out;
    out.ncol = hfield.ncol.value_or(0);
    out.nrow = hfield.nrow.value_or(0);
    out.size = {hfield.size[0], hfield.size[1]};
    // The third size component is the vertical scale; the first two are the horizontal extents.
    out.height_scale = hfield.size[2];
    if (hfield.file) {
        // The loader reads PNG images and the binary height-field format by suffix.
        const std::string suffix = std::filesystem::path(*hfield.file).extension().string();
        // A content type overrides the suffix test. The comparison knows only all-lower and
        // all-upper spellings, so ".Png" is refused.
        if (!hfield.content_type && suffix != ".png" && suffix != ".PNG" && suffix != ".hfield" && suffix != ".HFIELD") {
            throw LoadError::compile(
                fmt::format("Unsupported file suffix of height field '{}' file {} {}", key, *hfield.file, hfield.info));
        }
        out.source_type.value = as::HFieldSourceType::Path{*hfield.file, hfield.content_type};
        // Returning here means elevation is ignored when a file is given, and nrow and ncol stay
        // as written, or 0 if unset.
        return out;
    }
    if (!hfield.elevation) {
        throw LoadError::compile("Elevation must be written in .xml, if it's a non-file height field");
    }
    // Fewer than two samples along a side would leave no cell, and the cell count is a divisor.
    if (out.nrow < 2 || out.ncol < 2) {
        throw LoadError::compile(fmt::format("height field '{}' needs at least 2 x 2 samples, got {} x {} {}", key,
                                             out.nrow, out.ncol, hfield.info));
    }
    // The buffer starts at the last row written.
    std::vector<float> samples;
    samples.reserve(hfield.elevation->size());
    // Copies whole rows from last to first, keeping the order inside each row. With 3 rows of 2,
    // the values a b c d e f become e f c d a b. The index is unsigned, so it is tested before
    // being decremented; a test for row >= 0 would never end.
    for (std::uint64_t row = out.nrow; row-- > 0;) {
        const auto begin = hfield.elevation->begin() + static_cast<std::ptrdiff_t>(row * out.ncol);
        samples.insert(samples.end(), begin, begin + static_cast<std::ptrdiff_t>(out.ncol));
    }
    out.source_type.value = as::HFieldSourceType::Buffer{std::move(samples), key};
    return out;
}

}  // namespace

// Translates a layout string into one entry per character, in order. Letters are case sensitive,
// and unknown characters become Unsupported instead of being dropped, so later entries keep their
// positions.
std::vector<vis::SkyboxLayout> convert_skybox_layout(std::string_view text) {
    std::vector<vis::SkyboxLayout> out;
    for (const char c : text) {
        // One entry per character: continuation bytes of UTF-8 add none.
        if ((static_cast<unsigned char>(c) & 0xC0U) == 0x80U) continue;
        // The lead byte of a multi-byte character lands in default, so "é" yields exactly one
        // Unsupported entry.
        switch (c) {
            case '.': out.push_back(vis::SkyboxLayout::Ignore); break;
            case 'R': out.push_back(vis::SkyboxLayout::Right); break;
            case 'L': out.push_back(vis::SkyboxLayout::Left); break;
            case 'U': out.push_back(vis::SkyboxLayout::Up); break;
            case 'D': out.push_back(vis::SkyboxLayout::Down); break;
            case 'F': out.push_back(vis::SkyboxLayout::Front); break;
            case 'B': out.push_back(vis::SkyboxLayout::Back); break;
            default: out.push_back(vis::SkyboxLayout::Unsupported); break;
        }
    }
    return out;
}

// Walks the sections in order and merges them all into a single set of assets.
as::AssetSpecs compile_assets(const std::vector<mjcf::Asset>& sections, const CompileOptions& options) {
    as::AssetSpecs out;
    for (const mjcf::Asset& section : sections) {
        for (const mjcf::Mesh& mesh : section.mesh) {
            const std::string key = mesh.name ? *mesh.name : mesh.file_stem();
            try {
                out.add_mesh(key, at_element(mesh.info, [&] { return compile_mesh(mesh, key); }));
            } catch (const as::DuplicateMeshError& failure) {
                throw LoadError::compile(failure.what());
            }
        }
        for (const mjcf::Texture& texture : section.texture) {
            const std::string key = texture.name_or_stem();
            auto compiled = at_element(texture.info, [&] { return compile_texture(texture, key, options); });
            // A skipped texture adds no entry; its warning has already been logged.
            if (!compiled) continue;
            // With several skyboxes the last one compiled becomes the scene's skybox.
            if (compiled->type_ == vis::TextureType::Skybox) out.skybox = key;
            out.textures.insert_or_assign(key, std::move(*compiled));
        }
        for (const mjcf::Material& material : section.material) {
            vis::Material compiled = at_element(material.info, [&] { return compile_material(material); });
            // The key is a separate copy because compiled is moved from in the next statement.
            const std::string key = compiled.name;
            out.materials.insert_or_assign(key, std::move(compiled));
        }
        for (const mjcf::HField& hfield : section.hfield) {
            const std::string key = hfield.name_or_stem();
            out.hfields.insert_or_assign(key, at_element(hfield.info, [&] { return compile_hfield(hfield, key); }));
        }
        // Clouds need no checks or defaults here, so they are stored directly, without at_element.
        for (const mjcf::GaussianCloud& cloud : section.gsplat) {
            out.gaussian_clouds.insert_or_assign(cloud.name, vis::GaussianCloudSpec{{cloud.file, cloud.content_type}});
        }
    }
    return out;
}

}  // namespace mjcf2tsd
