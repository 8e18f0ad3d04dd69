#include "dae_check.hpp"

#include "common_compiler/number_grammar.hpp"

#include <vorrik_log/log.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace common_compiler::mesh {

namespace {

/// The meshes' references and indices, checked as the COLLADA reader follows
/// them: it loses the mesh it was building when one does not resolve or
/// points past its source.
class ReferenceCheck {
public:
    /// Ids are unique in a file; the reader keeps the first element of an id
    /// and loses what it read for another. That costs a mesh only when one
    /// of the two feeds a mesh; otherwise one warning per id names it.
    ReferenceCheck(const pugi::xml_document& document, const std::string& quoted_path) : quoted_path_(quoted_path) {
        std::unordered_set<std::string_view> warned;
        for (const pugi::xpath_node& found : document.select_nodes("//*[@id]")) {
            const pugi::xml_node node = found.node();
            const auto [first, added] = ids_.emplace(node.attribute("id").value(), node);
            if (added) continue;
            if (feeds_a_mesh(node) || feeds_a_mesh(first->second)) {
                throw LoadError::parse(fmt::format("{}: <{}> at byte {} has the id `{}` of the <{}> at byte {}", quoted_path_, node.name(),
                                                   node.offset_debug(), first->first, first->second.name(), first->second.offset_debug()));
            }
            if (warned.insert(first->first).second) {
                vorrik_log::warn("common_compiler::mesh", "{}: the id `{}` of the <{}> at byte {} is repeated; no mesh depends on it, so only the first is kept",
                                 quoted_path_, first->first, first->second.name(), first->second.offset_debug());
            }
        }
    }

    void check_mesh(const pugi::xml_node& mesh) const {
        for (const pugi::xml_node source : mesh.children("source")) {
            if (const pugi::xml_node accessor = source.child("technique_common").child("accessor")) {
                resolve(accessor, [](std::string_view name) { return name.ends_with("_array"); }, "an array");
            }
        }
        for (const pugi::xml_node vertices : mesh.children("vertices")) {
            for (const pugi::xml_node input : vertices.children("input")) resolve(input, is_source, "a <source>");
        }
        for (const pugi::xml_node primitive : mesh.children()) {
            if (primitive.name() == std::string_view("source") || primitive.name() == std::string_view("vertices")) continue;
            check_primitive(primitive);
        }
    }

    /// Every instance and every other `url` names an element of this file,
    /// an instanced material by its `target`, and so does the `source` of
    /// every input, accessor, skin, morph and animation channel: the reader
    /// knows no other files, and leaves what it was building when a link
    /// does not resolve.
    void check_links(const pugi::xml_document& document) const {
        constexpr const char* kLinks = "//*[@url] | //*[starts-with(name(), 'instance_')] | //input | //accessor | //skin | //morph | //channel";
        for (const pugi::xpath_node& found : document.select_nodes(kLinks)) {
            const pugi::xml_node node = found.node();
            const std::string_view name = node.name();
            const char* key = name == "instance_material" ? "target" : name.starts_with("instance_") || node.attribute("url") ? "url" : "source";
            const pugi::xml_attribute link = node.attribute(key);
            const std::string_view reference = link.value();
            if (!reference.starts_with('#') || !ids_.contains(reference.substr(1))) {
                throw LoadError::parse(fmt::format("{}: <{}> at byte {} names `{}`, which is no element of the file", quoted_path_,
                                                   node.name(), node.offset_debug(), reference));
            }
            check_library(node, ids_.at(reference.substr(1)));
        }
    }

    /// The scene is one instance of a visual scene: the reader finds no
    /// scene in none, refuses more, and loses the meshes it read either way.
    void check_scene(const pugi::xml_document& document) const {
        if (const std::size_t count = document.select_nodes("//scene/instance_visual_scene").size(); count != 1) {
            throw LoadError::parse(fmt::format("{}: the file's <scene> holds {} <instance_visual_scene>, not one", quoted_path_, count));
        }
    }

    /// A sampler names the surface parameter of its effect that it samples;
    /// the reader follows any other name, its own included, for ever.
    void check_samplers(const pugi::xml_document& document) const {
        for (const pugi::xpath_node& found : document.select_nodes("//newparam/*[starts-with(name(), 'sampler')]/source")) {
            const pugi::xml_node source = found.node();
            const std::string_view surface = source.child_value();
            pugi::xml_node effect = source;
            while (effect && effect.name() != std::string_view("effect")) effect = effect.parent();
            const bool found_surface = effect.find_node([&](const pugi::xml_node& node) {
                return node.name() == std::string_view("newparam") && node.attribute("sid").value() == surface && node.child("surface");
            });
            if (!found_surface) {
                throw LoadError::parse(fmt::format("{}: the <source> of <{}> at byte {} names `{}`, which is no surface parameter of its effect",
                                                   quoted_path_, source.parent().name(), source.offset_debug(), surface));
            }
        }
    }

    /// An image that a surface or a texture names names its file in an
    /// <init_from>: the reader takes an image from nothing else (embedded
    /// <data> included), nor from any form a version 1.3 document uses, and
    /// on such an image gives up the file and leaks the materials it had made.
    /// The reader stops the process on an empty file name, used or not.
    void check_images(const pugi::xml_document& document) const {
        for (const pugi::xpath_node& found : document.select_nodes("//image[@id]/init_from")) {
            std::string_view file = trim_xml_whitespace(found.node().child_value());
            if (file.starts_with("file://")) file.remove_prefix(7);
            if (file.empty()) {
                throw LoadError::parse(
                    fmt::format("{}: <init_from> at byte {} names no image file", quoted_path_, found.node().offset_debug()));
            }
        }
        std::unordered_set<std::string_view> used;
        for (const pugi::xpath_node& found : document.select_nodes("//surface/init_from")) used.insert(found.node().child_value());
        for (const pugi::xpath_node& found : document.select_nodes("//texture/@texture")) used.insert(found.attribute().value());
        const bool old_version = std::string_view(document.child("COLLADA").attribute("version").value()).starts_with("1.3");
        for (const pugi::xpath_node& found : document.select_nodes("//image[@id]")) {
            const pugi::xml_node image = found.node();
            if (!used.contains(image.attribute("id").value())) continue;
            if (old_version) {
                throw LoadError::parse(fmt::format("{}: <image> at byte {} is used by a texture, and the COLLADA reader takes no image of a version 1.3 document",
                                                   quoted_path_, image.offset_debug()));
            }
            if (!image.child("init_from")) {
                throw LoadError::parse(fmt::format("{}: <image> at byte {} is used by a texture but names no file in an <init_from>", quoted_path_,
                                                   image.offset_debug()));
            }
        }
    }

private:
    /// Whether the mesh road reads the element: everything but a camera, a
    /// light, what lies inside them, and a node that places no mesh.
    static bool feeds_a_mesh(const pugi::xml_node& element) {
        for (pugi::xml_node at = element; at; at = at.parent()) {
            const std::string_view name = at.name();
            if (name == "camera" || name == "light") return false;
        }
        if (element.name() != std::string_view("node")) return true;
        return static_cast<bool>(element.find_node([](const pugi::xml_node& below) {
            const std::string_view name = below.name();
            return name == "instance_geometry" || name == "instance_controller" || name == "instance_node";
        }));
    }

    /// An instance names an element of its kind in the library of that kind,
    /// where the reader looks for it; a node may be instanced from anywhere.
    void check_library(const pugi::xml_node& instance, const pugi::xml_node& target) const {
        struct Library {
            std::string_view instance, kind, library;
        };
        static constexpr Library kLibraries[] = {
            {"instance_geometry", "geometry", "library_geometries"}, {"instance_visual_scene", "visual_scene", "library_visual_scenes"},
            {"instance_material", "material", "library_materials"},  {"instance_effect", "effect", "library_effects"},
            {"instance_camera", "camera", "library_cameras"},        {"instance_light", "light", "library_lights"},
            {"instance_controller", "controller", "library_controllers"}, {"instance_node", "node", ""},
        };
        for (const Library& library : kLibraries) {
            if (instance.name() != library.instance) continue;
            if (target.name() != library.kind || (!library.library.empty() && target.parent().name() != library.library)) {
                throw LoadError::parse(fmt::format("{}: <{}> at byte {} names the <{}> at byte {}, which is no <{}>{}", quoted_path_,
                                                   instance.name(), instance.offset_debug(), target.name(), target.offset_debug(), library.kind,
                                                   library.library.empty() ? "" : fmt::format(" of <{}>", library.library)));
            }
        }
    }

    static bool is_source(std::string_view name) { return name == "source"; }
    static bool is_vertices(std::string_view name) { return name == "vertices"; }

    /// The element that `node`'s source attribute names, of a kind `fits`.
    template <class Fits>
    pugi::xml_node resolve(const pugi::xml_node& node, Fits fits, std::string_view kind) const {
        const std::string_view reference = node.attribute("source").value();
        const auto found = reference.starts_with('#') ? ids_.find(reference.substr(1)) : ids_.end();
        if (found == ids_.end() || !fits(found->second.name())) {
            throw LoadError::parse(fmt::format("{}: <{}> at byte {} names `{}` as its source, which is not {} of the file", quoted_path_,
                                               node.name(), node.offset_debug(), reference, kind));
        }
        return found->second;
    }

    /// How many elements the source's accessor holds (0 without one).
    static std::uint64_t element_count(const pugi::xml_node& source) {
        return source.child("technique_common").child("accessor").attribute("count").as_ullong();
    }

    void check_primitive(const pugi::xml_node& primitive) const {
        struct Channel {
            std::uint64_t offset;
            std::uint64_t elements;
        };
        std::vector<Channel> channels;
        std::uint64_t per_vertex = 1;
        for (const pugi::xml_node input : primitive.children("input")) {
            const bool vertex = input.attribute("semantic").value() == std::string_view("VERTEX");
            const pugi::xml_node target = resolve(input, vertex ? is_vertices : is_source, vertex ? "a <vertices>" : "a <source>");
            if (vertex && target != primitive.parent().child("vertices")) {
                throw LoadError::parse(fmt::format("{}: <input> at byte {} names `{}`, which is not the <vertices> of its own mesh", quoted_path_,
                                                   input.offset_debug(), input.attribute("source").value()));
            }
            std::uint64_t elements = std::numeric_limits<std::uint64_t>::max();
            if (vertex) {
                for (const pugi::xml_node channel : target.children("input")) {
                    elements = std::min(elements, element_count(resolve(channel, is_source, "a <source>")));
                }
            } else {
                elements = element_count(target);
            }
            const std::uint64_t offset = input.attribute("offset").as_ullong();
            channels.push_back({offset, elements});
            per_vertex = std::max(per_vertex, offset + 1);
        }
        for (const pugi::xml_node list : primitive.children("p")) check_indices(primitive, list, channels, per_vertex);
    }

    template <class Channels>
    void check_indices(const pugi::xml_node& primitive, const pugi::xml_node& list, const Channels& channels, std::uint64_t per_vertex) const {
        std::uint64_t position = 0;
        for (const pugi::xml_node text : list.children()) {
            const std::string_view value = text.value();
            for (std::size_t at = 0; at < value.size();) {
                if (is_list_space(value[at])) {
                    ++at;
                    continue;
                }
                std::uint64_t index = std::numeric_limits<std::uint64_t>::max();
                const auto [end, error] = std::from_chars(value.data() + at, value.data() + value.size(), index);
                at = std::size_t(end - value.data()) + (end == value.data() + at ? 1 : 0);
                for (const auto& channel : channels) {
                    if (position % per_vertex == channel.offset && index >= channel.elements) {
                        throw LoadError::parse(fmt::format("{}: <p> of <{}> at byte {} holds index {}, past the {} elements of its input",
                                                           quoted_path_, primitive.name(), list.offset_debug(), index, channel.elements));
                    }
                }
                ++position;
            }
        }
    }

    const std::string& quoted_path_;
    std::unordered_map<std::string_view, pugi::xml_node> ids_;
};

}  // namespace

void check_dae_references(const pugi::xml_document& document, const std::string& quoted_path) {
    const ReferenceCheck check(document, quoted_path);
    check.check_links(document);
    check.check_scene(document);
    check.check_samplers(document);
    check.check_images(document);
    for (const pugi::xpath_node& mesh : document.select_nodes("//geometry/mesh")) check.check_mesh(mesh.node());
}

}  // namespace common_compiler::mesh
