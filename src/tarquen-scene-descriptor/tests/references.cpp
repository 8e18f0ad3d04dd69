/*
 * Looks for references in a world that lead nowhere. The names of links, joints, geometries, sites
 * and tendons are gathered into sets first; then the world is walked and each reference is looked
 * up in the matching set or asset table. Misses are collected as short texts in the order of the
 * walk, so an empty result means that the lookups all succeeded. A separate function checks
 * whether the files that the assets point to exist on disk.
 */
#include "references.hpp"

#include <fmt/format.h>

#include <filesystem>
#include <optional>
#include <set>
#include <type_traits>
#include <variant>

namespace references {
namespace {

/// The names a world gives its items.
struct Items {
    std::set<std::string> links;
    std::set<std::string> joints;
    std::set<std::string> geoms;
    std::set<std::string> sites;
    std::set<std::string> tendons;
};

/// Collects the broken references of one world.
class Check {
public:
    // The names are gathered in full before run() looks anything up, since a reference may name an
    // item that comes later in the tree. Only a reference to the world is kept, so the world must
    // outlive this object.
    explicit Check(const World& world) : world_(world) {
        for (const auto& body : world.hierarchy.bodies) {
            // The name of a free joint goes into the same set as other joints, so a reference to
            // it counts as resolved.
            if (body.free && body.free->name) items_.joints.insert(*body.free->name);
            for (const multibody::Link* link : body.link.iter_links()) {
                add(items_.links, link->name);
                for (const auto& joint : link->joints) add(items_.joints, joint.name);
                for (const auto& geom : link->geoms) add(items_.geoms, geom.name);
                for (const auto& site : link->sites) add(items_.sites, site.name);
            }
        }
        for (const auto& geom : world.hierarchy.geoms) add(items_.geoms, geom.name);
        for (const auto& site : world.hierarchy.sites) add(items_.sites, site.name);
        for (const auto& tendon : world.tendon_set.joint_tendons) add(items_.tendons, tendon.name);
    }

    // Gives its result away at the end, so it is meant to be called once per Check.
    std::vector<std::string> run() {
        const auto& assets = world_.assets;
        const auto& h = world_.hierarchy;
        // Items placed directly in the world are checked first, then those on each link of each
        // body.
        visit_items(h.geoms, h.lights, h.cameras, h.sites, h.gaussian_splats);
        for (const auto& body : h.bodies) {
            for (const multibody::Link* link : body.link.iter_links()) {
                visit_items(link->geoms, link->lights, link->cameras, link->sites, link->gaussian_splats);
            }
        }
        for (const auto& [key, material] : assets.materials) {
            expect(assets.textures, material.texture_name, "material texture");
            for (const auto& layer : material.layers) expect(assets.textures, layer.texture_name, "layer texture");
        }
        expect(assets.textures, assets.skybox, "skybox");
        for (const auto& actuator : world_.actuators) {
            std::visit(
                [&](const auto& target) {
                    using T = std::decay_t<decltype(target)>;
                    if constexpr (std::is_same_v<T, actuator::ActuatorTarget::Tendon>) {
                        expect(items_.tendons, target.value, "actuator tendon");
                    } else if constexpr (std::is_same_v<T, actuator::ActuatorTarget::Link>) {
                        expect(items_.links, target.value, "actuator link");
                    } else {
                        // Every target that is neither a tendon nor a link is looked up as a
                        // joint, so a new kind of target would also end up here unless it gets its
                        // own branch.
                        expect(items_.joints, target.value, "actuator joint");
                    }
                },
                actuator.target.value);
        }
        const auto& equalities = world_.equality_constraint_set;
        for (const auto& connect : equalities.connects) visit_ends(connect.connect_type.value);
        for (const auto& weld : equalities.welds) visit_ends(weld.weld_type.value);
        for (const auto& joint : equalities.joints) {
            expect(items_.joints, joint.joint_a, "equality joint");
            expect(items_.joints, joint.joint_b, "equality joint");
        }
        visit_sensors();
        for (const auto& tendon : world_.tendon_set.joint_tendons) {
            for (const auto& node : tendon.joints) expect(items_.joints, node.joint_name, "tendon joint");
        }
        for (const auto& pair : world_.collision_ignores.link_pairs) {
            for (const auto& link : pair) expect(items_.links, link, "collision-ignore link");
        }
        // A member is not moved on return by itself; without std::move the list would be copied.
        return std::move(broken_);
    }

private:
    static void add(std::set<std::string>& set, const std::optional<std::string>& name) {
        // Unnamed items are skipped because nothing can refer to them. Names used twice collapse
        // into one entry, so duplicates are not reported.
        if (name) set.insert(*name);
    }

    template <class Names>
    void expect(const Names& names, const std::string& name, std::string_view what) {
        // contains() works for the name sets and for the asset tables, where it looks at the key.
        // A missing mesh "box" is reported as: mesh 'box'.
        if (!names.contains(name)) broken_.push_back(fmt::format("{} '{}'", what, name));
    }
    template <class Names>
    void expect(const Names& names, const std::optional<std::string>& name, std::string_view what) {
        // An unset reference is not a broken one. A set one goes on to the overload for plain
        // strings.
        if (name) expect(names, *name, what);
    }

    template <class Geoms, class Lights, class Cameras, class Sites, class Splats>
    void visit_items(const Geoms& geoms, const Lights& lights, const Cameras& cameras, const Sites& sites,
                     const Splats& splats) {
        const auto& assets = world_.assets;
        for (const auto& geom : geoms) {
            expect(assets.meshes, geom.mesh, "mesh");
            expect(assets.hfields, geom.hfield, "height field");
            expect(assets.materials, geom.visual.material, "geometry material");
        }
        for (const auto& light : lights) {
            // Only this tracking mode carries a link name to check; for the others get_if gives
            // null and the light is skipped.
            if (const auto* body = std::get_if<visual::TrackMode::TargetBody>(&light.mode.value)) {
                expect(items_.links, body->value, "light target");
            }
        }
        for (const auto& camera : cameras) expect(items_.links, camera.track_target, "camera target");
        for (const auto& site : sites) expect(assets.materials, site.material, "site material");
        for (const auto& splat : splats) expect(assets.gaussian_clouds, splat.asset, "Gaussian cloud");
    }

    template <class Ends>
    void visit_ends(const Ends& ends) {
        std::visit(
            [&](const auto& pair) {
                // The test for a link_a member picks the branch at compile time, separately for
                // each alternative of the variant. This lets one function serve both connects and
                // welds; an alternative without link_a must have site_a and site_b or the code
                // does not compile.
                if constexpr (requires { pair.link_a; }) {
                    expect(items_.links, pair.link_a, "equality link");
                    expect(items_.links, pair.link_b, "equality link");
                } else {
                    expect(items_.sites, pair.site_a, "equality site");
                    expect(items_.sites, pair.site_b, "equality site");
                }
            },
            ends);
    }

    void visit_object(const sensor::ObjectType& object) {
        std::visit(
            [&](const auto& observed) {
                using T = std::decay_t<decltype(observed)>;
                if constexpr (std::is_same_v<T, sensor::ObjectType::Geom>) {
                    expect(items_.geoms, observed.value, "sensor geometry");
                } else if constexpr (std::is_same_v<T, sensor::ObjectType::Site>) {
                    expect(items_.sites, observed.value, "sensor site");
                } else {
                    // Every kind that is neither a geometry nor a site is looked up among the
                    // links.
                    expect(items_.links, observed.value, "sensor link");
                }
            },
            object.value);
    }

    void visit_sensors() {
        const auto& sensors = world_.sensors;
        for (const auto& s : sensors.subtree) expect(items_.links, s.link, "sensor link");
        for (const auto& s : sensors.frame) {
            visit_object(s.object_type);
            // A sensor measured against the world has no second object, so only the Object
            // alternative is followed.
            if (const auto* object = std::get_if<sensor::FrameSensorRef::Object>(&s.ref_frame.value)) {
                visit_object(object->value);
            }
        }
        for (const auto& s : sensors.joint) expect(items_.joints, s.joint, "sensor joint");
        for (const auto& s : sensors.touch) expect(items_.sites, s.site, "sensor site");
        for (const auto& s : sensors.lidar) expect(items_.sites, s.site, "sensor site");
        for (const auto& s : sensors.contact) {
            std::visit(
                [&](const auto& pair) {
                    // Only a GeomPair names geometries; every other kind of pair is looked up
                    // among the links. For a SubtreePair of "a" and "b", for example, both must be
                    // link names.
                    const bool geoms = std::is_same_v<std::decay_t<decltype(pair)>, sensor::ContactMatch::GeomPair>;
                    expect(geoms ? items_.geoms : items_.links, pair.value_0, "contact sensor object");
                    expect(geoms ? items_.geoms : items_.links, pair.value_1, "contact sensor object");
                },
                s.match_.value);
        }
    }

    const World& world_;
    Items items_;
    std::vector<std::string> broken_;
};

}  // namespace

// The Check is a temporary that lives until run() has returned, and the result is moved out of it,
// so nothing refers to it afterwards.
std::vector<std::string> dangling(const World& world) { return Check(world).run(); }

// Takes the world by value because iter_path_mut needs a world it may change. The pointers lead
// into this copy, so the paths are returned as strings.
std::vector<std::string> missing_files(World world) {
    // Relative asset paths are resolved against the folder of the world's own file. Without a
    // source path the folder is empty, and they are resolved against the current working
    // directory.
    const std::filesystem::path directory = world.source_path ? world.source_path->parent_path() : "";
    std::vector<std::string> missing;
    for (const std::filesystem::path* file : world.assets.iter_path_mut()) {
        // Joining with an absolute path drops the directory, so absolute asset paths are checked
        // as they stand. The path is reported as written in the asset, without the directory.
        if (!std::filesystem::exists(directory / *file)) missing.push_back(file->string());
    }
    return missing;
}

}  // namespace references
