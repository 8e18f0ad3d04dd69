/*
 * Searches a hierarchy for floats that are NaN or infinite and describes the first one it meets.
 * find_non_finite walks the bodies with their links, then the world geometries, and hands them to
 * one Finder. The Finder's checks pass down a text naming the owner, and funnel into fail, which
 * stores the message. Once a message is stored the walk still runs on, but later checks leave it
 * unchanged, so the visiting order decides what gets reported.
 */
#include "tarquen_scene_descriptor/multibody/finite_values.hpp"

#include "vorrik_utils/format.hpp"

#include <fmt/format.h>

#include <cmath>
#include <initializer_list>
#include <string_view>

namespace tarquen_scene_descriptor::multibody {
namespace {

// Gives "link `arm`" for a named link and "unnamed link" for one without a name.
std::string owner(std::string_view kind, const std::optional<std::string>& name) {
    return name ? fmt::format("{} `{}`", kind, *name) : fmt::format("unnamed {}", kind);
}

/// Keeps the first failure; later checks are skipped once one is found.
class Finder {
public:
    // Doubles as the stop flag: while it is empty, checks still run.
    std::optional<std::string> failure;

    // The message shows the whole list, not just the bad component, so a vector can be recognised
    // in its source.
    void finite(const std::string& who, std::string_view field, std::initializer_list<float> values) {
        if (failure) return;
        for (const float value : values) {
            if (!std::isfinite(value)) return fail(who, field, "must be finite", values);
        }
    }

    // Infinite bounds are accepted here, unlike in finite, so a range may be open on either side.
    void range(const std::string& who, std::string_view field, const physics::Range& range) {
        if (failure || !(std::isnan(range.lower) || std::isnan(range.upper))) return;
        fail(who, field, "must not be NaN", {range.lower, range.upper});
    }

    // Parts of the inertia that were not given are skipped, since there is no number to test.
    void inertial(const std::string& who, const physics::Inertia& inertia) {
        if (inertia.pos) finite(who, "inertial position", {inertia.pos->x(), inertia.pos->y(), inertia.pos->z()});
        if (inertia.orientation) {
            const Eigen::Quaternionf& q = *inertia.orientation;
            finite(who, "inertial orientation", {q.x(), q.y(), q.z(), q.w()});
        }
        if (inertia.mass) finite(who, "mass", {*inertia.mass});
        if (inertia.diag_inertia) {
            const Eigen::Vector3f& d = *inertia.diag_inertia;
            finite(who, "inertia", {d.x(), d.y(), d.z()});
        }
    }

    // The inertial values come last, so a bad position or size is reported before a bad mass.
    void geometry(const std::string& who, const geom::Geometry& geometry) {
        finite(who, "position", {geometry.position.x(), geometry.position.y(), geometry.position.z()});
        const Eigen::Quaternionf& q = geometry.orientation;
        finite(who, "orientation", {q.x(), q.y(), q.z(), q.w()});
        finite(who, "size", {geometry.size[0], geometry.size[1], geometry.size[2]});
        if (geometry.mesh_scale) {
            const Eigen::Vector3f& s = *geometry.mesh_scale;
            finite(who, "mesh scale", {s.x(), s.y(), s.z()});
        }
        finite(who, "margin", {geometry.margin});
        finite(who, "gap", {geometry.gap});
        inertial(who, geometry.inertial);
    }

    // The position limit is present on every joint, while the actuator force limit is tested only
    // if set.
    void joint(const std::string& who, const Joint& joint) {
        finite(who, "axis", {joint.axis.x(), joint.axis.y(), joint.axis.z()});
        finite(who, "position", {joint.pos.x(), joint.pos.y(), joint.pos.z()});
        finite(who, "reference", {joint.ref_});
        finite(who, "margin", {joint.margin});
        finite(who, "armature", {joint.armature});
        finite(who, "friction loss", {joint.friction_loss});
        range(who, "position limit", joint.pos_limit);
        if (joint.actuator_force_limit) range(who, "actuator force limit", *joint.actuator_force_limit);
    }

    // Covers this link alone. Children are left to the caller, which must pass every link of the
    // tree.
    void link(const Link& link) {
        const std::string who = owner("link", link.name);
        const Eigen::Vector3f& t = link.local_translation;
        finite(who, "translation", {t.x(), t.y(), t.z()});
        const Eigen::Quaternionf& q = link.local_rotation;
        finite(who, "rotation", {q.x(), q.y(), q.z(), q.w()});
        finite(who, "gravcomp", {link.gravcomp});
        inertial(who, link.inertial);
        // Owner texts nest, as in "joint `elbow` of link `arm`", so an unnamed joint can still be
        // traced to its link.
        for (const Joint& j : link.joints) joint(owner("joint", j.name) + " of " + who, j);
        for (const geom::Geometry& g : link.geoms) geometry(owner("geometry", g.name) + " of " + who, g);
    }

private:
    // Overwrites failure without looking, so callers must test it first. finite and range both do.
    void fail(const std::string& who, std::string_view field, std::string_view rule,
              std::initializer_list<float> values) {
        using vorrik_utils::format::debug_f32;
        // A single value is printed bare; two or more are printed as a list.
        const std::string shown =
            values.size() == 1 ? debug_f32(*values.begin()) : vorrik_utils::format::list(values, debug_f32);
        failure = fmt::format("{}: {} {}, got {}", who, field, rule, shown);
    }
};

}  // namespace

std::optional<std::string> find_non_finite(const Hierarchy& hierarchy) {
    Finder finder;
    for (const Body& body : hierarchy.bodies) {
        // The free joint belongs to the body and is not in link.joints, so the link walk below
        // would miss it.
        if (body.free) {
            const std::string who = owner("free joint", body.free->name) + " of " + owner("link", body.link.name);
            finder.finite(who, "friction loss", {body.free->friction_loss});
            finder.finite(who, "armature", {body.free->armature});
        }
        // iter_links already includes the base link and all its descendants, which is why
        // Finder::link does not recurse.
        for (const Link* link : body.link.iter_links()) finder.link(*link);
    }
    for (const geom::Geometry& g : hierarchy.geoms) finder.geometry(owner("world geometry", g.name), g);
    return finder.failure;
}

}  // namespace tarquen_scene_descriptor::multibody
