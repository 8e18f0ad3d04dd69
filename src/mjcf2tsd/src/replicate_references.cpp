// The items written outside the body tree that name copied elements are
// multiplied to follow every copy, each in its old place.

#include "mjcf2tsd/replicate.hpp"

#include <tarquen_scene_descriptor/tools/name.hpp>

#include <utility>
#include <variant>

namespace mjcf2tsd {
namespace {

namespace tsd = tarquen_scene_descriptor;
namespace cs = tsd::constraint;
namespace sn = tsd::sensor;
using tsd::tools::name::NameKind;
using Suffix = std::optional<std::string>;
using Suffixes = std::vector<std::string>;

/// The two names an item binds, writable, and the map both are looked up in.
struct Sides {
    // These pointers reach into the item itself, so a Sides value is valid only while that item
    // stays where it is.
    std::string* a = nullptr;
    std::string* b = nullptr;
    // Used in place of `b` when the second name may be absent. The builders here set one of the
    // two and leave the other null.
    std::optional<std::string>* optional_b = nullptr;
    const SuffixMap* map = nullptr;

    Suffixes lookup_a() const { return map->get(*a); }
    Suffixes lookup_b() const {
        if (b != nullptr) return map->get(*b);
        // An absent second name gives an empty list, the same answer as a name that was never
        // copied.
        return optional_b != nullptr && *optional_b ? map->get(**optional_b) : Suffixes{};
    }
    void rename(const Suffix& sa, const Suffix& sb) const {
        // A missing suffix leaves that side's name alone, which is how an uncopied side keeps
        // pointing at the single original.
        if (sa) *a += *sa;
        if (!sb) return;
        if (b != nullptr) *b += *sb;
        if (optional_b != nullptr && *optional_b) **optional_b += *sb;
    }
};

void append(std::optional<std::string>& name, const Suffix& suffix) {
    // An unnamed item stays unnamed; a suffix alone never becomes a name.
    if (name && suffix) *name += *suffix;
}

/// One reference: the item itself, or one copy per suffix renamed by the
/// item's own renaming; `on_copy` sees the item and each suffix.
template <class Item, class Lookup, class OnCopy = void (*)(const Item&, const std::string&)>
void follow_one(std::vector<Item>& items, Lookup&& suffixes_of, OnCopy on_copy = [](const Item&, const std::string&) {}) {
    std::vector<Item> out;
    // Only a lower bound, since an item may turn into several.
    out.reserve(items.size());
    for (Item& item : items) {
        const Suffixes suffixes = suffixes_of(item);
        // No suffix means the referenced element was not replicated, so the item passes through
        // unchanged.
        if (suffixes.empty()) {
            out.push_back(std::move(item));
            continue;
        }
        for (const std::string& suffix : suffixes) {
            // Each copy starts from the untouched item, so suffixes do not pile up from one copy
            // to the next. The reference is used up before the next emplace_back, which could
            // reallocate.
            Item& copy = out.emplace_back(item);
            tsd::tools::name::modify_name_with_kind(copy, NameKind::Suffix, suffix, true);
            // The callback receives the original item, whose name is still the one that later
            // lookups will ask for.
            on_copy(item, suffix);
        }
    }
    items = std::move(out);
}

/// Two references: one copy per suffix of the copied side, one per suffix
/// when both sides were copied together (equal lists), else one per pair.
/// `name_suffix` gives what a copy's name receives from the two suffixes.
template <class Item, class SidesOf, class NameOf, class NameSuffix>
void follow_two(std::vector<Item>& items, SidesOf&& sides_of, NameOf&& name_of, NameSuffix&& name_suffix) {
    std::vector<Item> out;
    out.reserve(items.size());
    const auto emit = [&](const Item& item, const Suffix& sa, const Suffix& sb, bool together) {
        Item copy = item;
        // The sides are built again for the copy; those of the original would rename the wrong
        // strings.
        sides_of(copy).rename(sa, sb);
        append(name_of(copy), name_suffix(sa, sb, together));
        out.push_back(std::move(copy));
    };
    for (Item& item : items) {
        const Sides sides = sides_of(item);
        // Both lookups finish before the item can be moved away, since the sides point into it.
        const Suffixes a = sides.lookup_a();
        const Suffixes b = sides.lookup_b();
        if (a.empty() && b.empty()) {
            out.push_back(std::move(item));
        } else if (b.empty()) {
            for (const std::string& s : a) emit(item, s, std::nullopt, false);
        } else if (a.empty()) {
            for (const std::string& t : b) emit(item, std::nullopt, t, false);
        } else if (a == b) {
            for (const std::string& s : a) emit(item, s, s, true);
        } else {
            // With lists {0, 1} and {0, 1, 2} this emits six items, and the second side varies
            // fastest.
            for (const std::string& s : a) {
                for (const std::string& t : b) emit(item, s, t, false);
            }
        }
    }
    items = std::move(out);
}

/// An equality's name takes each side's suffix, once when copied together.
Suffix equality_name_suffix(const Suffix& sa, const Suffix& sb, bool together) {
    // Both suffixes are equal in this case, so "_0" on both sides adds a single "_0". Separately
    // copied sides with "_0" and "_1" add "_0_1".
    if (together) return sa;
    if (!sa || !sb) return sa ? sa : sb;
    return *sa + *sb;
}

/// A contact sensor's name takes both suffixes, also when they are equal.
Suffix contact_name_suffix(const Suffix& sa, const Suffix& sb, bool) { return sa.value_or("") + sb.value_or(""); }

template <class Anchored>
Sides anchored_sides(Anchored& type, const ReplicateRecorder& recorder) {
    // The alternative is recognised by whether it has a `link_a` member. Link anchors have an
    // optional second name, site anchors have two required ones. The explicit return type lets
    // both branches return a braced list.
    return std::visit(
        [&](auto& variant) -> Sides {
            if constexpr (requires { variant.link_a; }) {
                return {&variant.link_a, nullptr, &variant.link_b, &recorder.link_suffixes};
            } else {
                return {&variant.site_a, &variant.site_b, nullptr, &recorder.site_suffixes};
            }
        },
        type.value);
}

Sides contact_sides(sn::ContactSensor& sensor, const ReplicateRecorder& recorder) {
    return std::visit(
        [&](auto& match) -> Sides {
            using M = std::decay_t<decltype(match)>;
            // Geom pairs are looked up among geoms. Link pairs and subtree pairs both name links,
            // so they share the link map.
            const SuffixMap* map =
                std::is_same_v<M, sn::ContactMatch::GeomPair> ? &recorder.geom_suffixes : &recorder.link_suffixes;
            return {&match.value_0, &match.value_1, nullptr, map};
        },
        sensor.match_.value);
}

const SuffixMap& object_map(const sn::ObjectType& object, const ReplicateRecorder& recorder) {
    // The explicit reference return type matters: without it the lambda would return a copy of the
    // map, and the caller would get a dangling reference.
    return std::visit(
        [&](const auto& variant) -> const SuffixMap& {
            using V = std::decay_t<decltype(variant)>;
            if constexpr (std::is_same_v<V, sn::ObjectType::Geom>) return recorder.geom_suffixes;
            if constexpr (std::is_same_v<V, sn::ObjectType::Site>) return recorder.site_suffixes;
            // Both link kinds, with and without the inertia frame, end here.
            return recorder.link_suffixes;
        },
        object.value);
}

const std::string& object_name(const sn::ObjectType& object) {
    // The returned reference points into the object and lives no longer than it does.
    return std::visit([](const auto& variant) -> const std::string& { return variant.value; }, object.value);
}

}  // namespace

// Has to run before replicate_actuator, which reads the tendon suffixes recorded here.
void replicate_tendon(tsd::World& world, ReplicateRecorder& recorder) {
    using Tendon = tsd::tendon::JointTendon;
    // Only the first joint is looked up; actuators on a copied tendon then
    // follow its recorded copies.
    follow_one(
        world.tendon_set.joint_tendons,
        [&](const Tendon& tendon) {
            // A tendon without joints has nothing to follow and is kept as it is.
            return tendon.joints.empty() ? Suffixes{} : recorder.joint_suffixes.get(tendon.joints.front().joint_name);
        },
        [&](const Tendon& tendon, const std::string& suffix) {
            recorder.record(recorder.tendon_suffixes, tendon.name, suffix);
        });
}

void replicate_actuator(tsd::World& world, const ReplicateRecorder& recorder) {
    follow_one(world.actuators, [&](const tsd::Actuator& actuator) {
        // The kind of target selects the map. Anything that is neither a tendon nor a link is
        // looked up as a joint.
        return std::visit(
            [&](const auto& target) {
                using T = std::decay_t<decltype(target)>;
                using Target = tsd::actuator::ActuatorTarget;
                if constexpr (std::is_same_v<T, Target::Tendon>) return recorder.tendon_suffixes.get(target.value);
                if constexpr (std::is_same_v<T, Target::Link>) return recorder.link_suffixes.get(target.value);
                return recorder.joint_suffixes.get(target.value);
            },
            actuator.target.value);
    });
}

// The three kinds differ only in where their two names live; pairing and naming are shared through
// follow_two. An equality with no second name is multiplied by its first side alone.
void replicate_equality(tsd::World& world, const ReplicateRecorder& recorder) {
    auto& set = world.equality_constraint_set;
    follow_two(
        set.connects, [&](cs::EqualityConnect& item) { return anchored_sides(item.connect_type, recorder); },
        [](cs::EqualityConnect& item) -> std::optional<std::string>& { return item.name; }, equality_name_suffix);
    follow_two(
        set.joints,
        [&](cs::EqualityJoint& item) { return Sides{&item.joint_a, nullptr, &item.joint_b, &recorder.joint_suffixes}; },
        [](cs::EqualityJoint& item) -> std::optional<std::string>& { return item.name; }, equality_name_suffix);
    follow_two(
        set.welds, [&](cs::EqualityWeld& item) { return anchored_sides(item.weld_type, recorder); },
        [](cs::EqualityWeld& item) -> std::optional<std::string>& { return item.name; }, equality_name_suffix);
}

void replicate_sensor(tsd::World& world, const ReplicateRecorder& recorder) {
    sn::SensorSet& set = world.sensors;
    follow_one(set.subtree, [&](const sn::SubtreeSensor& sensor) { return recorder.link_suffixes.get(sensor.link); });
    follow_one(set.frame, [&](const sn::FrameSensor& sensor) {
        // The object's kind must choose the map first, because a geom and a site may share a name
        // yet have different copies.
        return object_map(sensor.object_type, recorder).get(object_name(sensor.object_type));
    });
    follow_one(set.joint, [&](const sn::JointSensor& sensor) { return recorder.joint_suffixes.get(sensor.joint); });
    follow_one(set.touch, [&](const sn::TouchSensor& sensor) { return recorder.site_suffixes.get(sensor.site); });
    // Contact sensors are the one kind here that binds two names, so they go through follow_two.
    follow_two(
        set.contact, [&](sn::ContactSensor& sensor) { return contact_sides(sensor, recorder); },
        [](sn::ContactSensor& sensor) -> std::optional<std::string>& { return sensor.name; }, contact_name_suffix);
    follow_one(set.lidar, [&](const sn::LidarSensor& sensor) { return recorder.site_suffixes.get(sensor.site); });
}

void replicate_collision_ignore(tsd::World& world, const ReplicateRecorder& recorder) {
    // Link pairs carry no name, but follow_two wants a reference to one. This empty placeholder
    // satisfies it, and append leaves it empty.
    std::optional<std::string> no_name;
    follow_two(
        world.collision_ignores.link_pairs,
        [&](std::array<std::string, 2>& pair) { return Sides{&pair[0], &pair[1], nullptr, &recorder.link_suffixes}; },
        [&](std::array<std::string, 2>&) -> std::optional<std::string>& { return no_name; },
        [](const Suffix&, const Suffix&, bool) { return Suffix{}; });
}

// The recorder is taken by value, so the tendon suffixes added during this call stay in the local
// copy.
void ReplicateRecorder::gen_replicate_out_tree(ReplicateRecorder recorder, tsd::World& world) {
    // The tendon map is not tested because it is filled only by the first step below. With nothing
    // recorded, the world is left untouched.
    if (recorder.link_suffixes.empty() && recorder.joint_suffixes.empty() && recorder.geom_suffixes.empty() &&
        recorder.site_suffixes.empty()) {
        return;
    }
    // Tendons come first, since actuators can target them. The remaining steps read only maps that
    // are already complete.
    replicate_tendon(world, recorder);
    replicate_actuator(world, recorder);
    replicate_equality(world, recorder);
    replicate_sensor(world, recorder);
    replicate_collision_ignore(world, recorder);
}

}  // namespace mjcf2tsd
