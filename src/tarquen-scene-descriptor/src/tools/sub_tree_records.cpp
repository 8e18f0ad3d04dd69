/*
 * Selects what can follow a sub-tree out of its source world. The names found on the sub-tree's
 * links are gathered first, and those sets then decide which asset entries, tendons, actuators,
 * equality constraints and sensors are copied. Two selections depend on earlier ones: textures
 * follow from the materials already kept, and actuators driving a tendon follow from the tendons
 * already kept.
 */
#include "sub_tree_records.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

namespace tarquen_scene_descriptor::tools::sub_world {
namespace {

// The set stores a view of the string inside the optional, so the record that owns the name must
// not be moved, changed or destroyed while the set is in use.
void insert_present(NameSet& set, const std::optional<std::string>& name) {
    if (name) set.insert(*name);
}

// An absent reference counts as inside, because it names nothing that could lie outside the
// sub-tree.
bool absent_or_in(const NameSet& set, const std::optional<std::string>& name) { return !name || set.contains(*name); }

// Copies the matching items in their original order and leaves the input as it was.
template <class T, class Keep>
std::vector<T> kept(const std::vector<T>& items, Keep keep) {
    std::vector<T> out;
    std::ranges::copy_if(items, std::back_inserter(out), keep);
    return out;
}

/// Welds and connects: both links (the second one optional) or both sites.
template <class Anchoring>
bool ends_inside(const Anchoring& anchoring, const SubTreeNames& names) {
    return std::visit(
        [&](const auto& ends) {
            // Tells the alternatives apart by their members: one with link_a is checked against
            // links, any other must have site_a and site_b to compile. With only "arm" in the
            // sub-tree, link_a "arm" without a link_b is kept, but with link_b "base" it is
            // dropped.
            if constexpr (requires { ends.link_a; }) {
                return names.links.contains(ends.link_a) && absent_or_in(names.links, ends.link_b);
            } else {
                return names.sites.contains(ends.site_a) && names.sites.contains(ends.site_b);
            }
        },
        anchoring.value);
}

bool observed_inside(const sensor::ObjectType& object, const SubTreeNames& names) {
    return std::visit(
        [&](const auto& variant) {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, sensor::ObjectType::Geom>) {
                return names.geoms.contains(variant.value);
            } else if constexpr (std::is_same_v<V, sensor::ObjectType::Site>) {
                return names.sites.contains(variant.value);
            } else {
                // Every alternative other than Geom and Site is looked up among the links, so a
                // new alternative naming another kind of item needs its own branch.
                return names.links.contains(variant.value);
            }
        },
        object.value);
}

bool matched_inside(const sensor::ContactMatch& match, const SubTreeNames& names) {
    return std::visit(
        [&](const auto& pair) {
            // Geometry and link pairs share the member names value_0 and value_1, so the type
            // alone decides which set applies. Both names must be in that one set.
            const bool geoms = std::is_same_v<std::decay_t<decltype(pair)>, sensor::ContactMatch::GeomPair>;
            const NameSet& set = geoms ? names.geoms : names.links;
            return set.contains(pair.value_0) && set.contains(pair.value_1);
        },
        match.value);
}

// Each kind of sensor is judged by the item it is attached to or observes. A list left out of this
// initializer would come out empty in the sub-world without an error, so a new kind of sensor
// needs an entry here.
sensor::SensorSet kept_sensors(const sensor::SensorSet& sensors, const SubTreeNames& names) {
    return {
        .subtree = kept(sensors.subtree, [&](const auto& s) { return names.links.contains(s.link); }),
        .frame = kept(sensors.frame, [&](const auto& s) { return observed_inside(s.object_type, names); }),
        .joint = kept(sensors.joint, [&](const auto& s) { return names.joints.contains(s.joint); }),
        .touch = kept(sensors.touch, [&](const auto& s) { return names.sites.contains(s.site); }),
        .contact = kept(sensors.contact, [&](const auto& s) { return matched_inside(s.match_, names); }),
        .lidar = kept(sensors.lidar, [&](const auto& s) { return names.sites.contains(s.site); }),
    };
}

}  // namespace

SubTreeNames gather_names(const multibody::Link& root) {
    SubTreeNames names;
    for (const multibody::Link* link : root.iter_links()) {
        insert_present(names.links, link->name);
        for (const auto& joint : link->joints) insert_present(names.joints, joint.name);
        for (const auto& geom : link->geoms) {
            insert_present(names.geoms, geom.name);
            // Asset names are collected even when the geometry itself has no name, since it still
            // needs them in the sub-world.
            insert_present(names.meshes, geom.mesh);
            insert_present(names.hfields, geom.hfield);
            insert_present(names.materials, geom.visual.material);
        }
        for (const auto& site : link->sites) {
            insert_present(names.sites, site.name);
            // Carried so that the site's colour still resolves in the sub-world.
            insert_present(names.materials, site.material);
        }
        for (const auto& splat : link->gaussian_splats) names.gaussian_clouds.insert(splat.asset);
    }
    return names;
}

assets::AssetSpecs carried_assets(const assets::AssetSpecs& source, const SubTreeNames& names) {
    const auto named = [](const auto& catalog, const NameSet& wanted) {
        // Takes the type of the catalog passed in, which lets one lambda filter all the catalogs.
        // A wanted name that the catalog lacks is passed over without an error.
        std::remove_cvref_t<decltype(catalog)> out;
        for (const auto& entry : catalog) {
            if (wanted.contains(entry.first)) out.insert(entry);
        }
        return out;
    };
    assets::AssetSpecs carried{
        .meshes = named(source.meshes, names.meshes),
        .materials = named(source.materials, names.materials),
        .textures = {},
        .skybox = std::nullopt,
        .hfields = named(source.hfields, names.hfields),
        .gaussian_clouds = named(source.gaussian_clouds, names.gaussian_clouds),
    };
    // Textures are found through the kept materials, from the material's own texture_name and from
    // its layers. The views point into carried.materials, which must therefore stay unchanged
    // until the textures are filtered.
    NameSet textures;
    for (const auto& [key, material] : carried.materials) {
        insert_present(textures, material.texture_name);
        for (const visual::Layer& layer : material.layers) insert_present(textures, layer.texture_name);
    }
    carried.textures = named(source.textures, textures);
    return carried;
}

std::vector<std::size_t> carry_referring_records(const World& world, const SubTreeNames& names, World& sub) {
    sub.tendon_set.joint_tendons = kept(world.tendon_set.joint_tendons, [&](const tendon::JointTendon& tendon) {
        // A tendon with one joint outside the sub-tree is dropped whole. One without joints is
        // kept, as all_of is true for an empty list.
        return std::ranges::all_of(tendon.joints, [&](const auto& node) { return names.joints.contains(node.joint_name); });
    });
    // Built from the tendons already copied into the sub-world, so an actuator cannot outlive the
    // tendon it drives. A tendon without a name adds nothing here. The views point into
    // sub.tendon_set, which must not change before the actuator loop ends.
    NameSet tendons;
    for (const tendon::JointTendon& tendon : sub.tendon_set.joint_tendons) insert_present(tendons, tendon.name);

    std::vector<std::size_t> kept_actuators;
    for (std::size_t i = 0; i < world.actuators.size(); ++i) {
        const actuator::Actuator& source = world.actuators[i];
        const bool found = std::visit(
            [&](const auto& target) {
                using T = std::decay_t<decltype(target)>;
                if constexpr (std::is_same_v<T, actuator::ActuatorTarget::Tendon>) {
                    return tendons.contains(target.value);
                } else if constexpr (std::is_same_v<T, actuator::ActuatorTarget::Link>) {
                    return names.links.contains(target.value);
                } else {
                    return names.joints.contains(target.value);
                }
            },
            source.target.value);
        if (!found) continue;
        sub.actuators.push_back(source);
        // Kept in step with sub.actuators: if the middle one of three actuators is dropped, the
        // result is {0, 2}, and sub-world actuator 1 is source actuator 2.
        kept_actuators.push_back(i);
    }

    const constraint::EqualityConstraintSet& equalities = world.equality_constraint_set;
    sub.equality_constraint_set = {
        .connects = kept(equalities.connects, [&](const auto& c) { return ends_inside(c.connect_type, names); }),
        .welds = kept(equalities.welds, [&](const auto& w) { return ends_inside(w.weld_type, names); }),
        .joints = kept(equalities.joints,
                       [&](const auto& j) { return names.joints.contains(j.joint_a) && absent_or_in(names.joints, j.joint_b); }),
    };
    sub.sensors = kept_sensors(world.sensors, names);
    return kept_actuators;
}

}  // namespace tarquen_scene_descriptor::tools::sub_world
