/*
 * Turns the sensor sections of an MJCF model into one descriptor sensor set. Kinds with no
 * counterpart are reported by a warning and skipped, while the supported ones are gathered kind by
 * kind across all sections. Lidar sensors refer to profiles by name, so the profiles must be
 * collected from the asset sections first and passed in. Frame and contact sensors that cannot be
 * expressed are dropped with a warning, whereas a lidar that contradicts its profile stops the
 * compilation with a load error.
 */
#include "mjcf2tsd/sensors.hpp"

#include "mjcf2tsd/located.hpp"

#include <common_compiler/error.hpp>
#include <vorrik_log/log.hpp>
#include <vorrik_utils/format.hpp>

#include <fmt/format.h>

namespace mjcf2tsd {
namespace {

namespace sn = tarquen_scene_descriptor::sensor;
using common_compiler::LoadError;
using mjcf::SensorSet;
constexpr std::string_view kTarget = "mjcf2tsd::compile::sensors";

/// Calls `visit` on every element of one kind, section after section.
template <class List, class Visit>
void each(const std::vector<SensorSet>& sections, List SensorSet::*kind, Visit&& visit) {
    // Section order and the order inside a section are both kept, but only within the one kind
    // being visited.
    for (const SensorSet& section : sections) {
        for (const auto& element : section.*kind) at_element(element.info, [&] { visit(element); });
    }
}

template <class List>
bool any(const std::vector<SensorSet>& sections, List SensorSet::*kind) {
    // Stops at the first section that holds an element of this kind.
    for (const SensorSet& section : sections) {
        if (!(section.*kind).empty()) return true;
    }
    return false;
}

template <class List>
void unsupported(const std::vector<SensorSet>& sections, List SensorSet::*kind, std::string_view label) {
    // Warns once per kind, however many elements of it there are.
    if (any(sections, kind)) vorrik_log::warn(kTarget, "Sensor/{} is not supported yet, will be ignored", label);
}

void warn_unsupported(const std::vector<SensorSet>& s) {
    unsupported(s, &SensorSet::force, "forces");
    unsupported(s, &SensorSet::torque, "torques");
    unsupported(s, &SensorSet::distance, "distance");
    unsupported(s, &SensorSet::normal, "normal");
    unsupported(s, &SensorSet::fromto, "fromto");
    unsupported(s, &SensorSet::jointactuatorfrc, "jointactuatorfrc");
    unsupported(s, &SensorSet::jointlimitpos, "jointlimitpos");
    unsupported(s, &SensorSet::jointlimitvel, "jointlimitvel");
    unsupported(s, &SensorSet::jointlimitfrc, "jointlimitfrc");
    unsupported(s, &SensorSet::ballangvel, "ballangvel");
    unsupported(s, &SensorSet::ballquat, "ballquat");
    unsupported(s, &SensorSet::tendonlimitfrc, "tendonlimitfrc");
    unsupported(s, &SensorSet::tendonlimitpos, "tendonlimitpos");
    unsupported(s, &SensorSet::tendonlimitvel, "tendonlimitvel");
    unsupported(s, &SensorSet::tendonpos, "tendonpos");
    unsupported(s, &SensorSet::tendonvel, "tendonvel");
    unsupported(s, &SensorSet::actuatorfrc, "actuatorfrc");
    unsupported(s, &SensorSet::actuatorpos, "actuatorpos");
    unsupported(s, &SensorSet::actuatorvel, "actuatorvel");
    unsupported(s, &SensorSet::frameangacc, "frameangacc");
}

std::optional<sn::ObjectType> object_type(mjcf::ObjectType type, const std::string& name) {
    switch (type) {
        // In MJCF "body" means the inertial frame of a body and "xbody" its regular frame, hence
        // the two different link objects.
        case mjcf::ObjectType::Body: return sn::ObjectType{sn::ObjectType::LinkInertia{name}};
        case mjcf::ObjectType::Xbody: return sn::ObjectType{sn::ObjectType::Link{name}};
        case mjcf::ObjectType::Geom: return sn::ObjectType{sn::ObjectType::Geom{name}};
        case mjcf::ObjectType::Site: return sn::ObjectType{sn::ObjectType::Site{name}};
        // Leaves the switch for the warning below; callers take the empty result as a signal to
        // drop the sensor.
        case mjcf::ObjectType::Camera: break;
    }
    vorrik_log::warn(kTarget, "Camera objtype is not supported yet, will be ignored");
    return std::nullopt;
}

// Appends at most one sensor. If the measured object or the reference is a camera, the whole
// sensor is left out, not just the reference.
void compile_frame(const mjcf::SensorFrame& frame, sn::FrameSensorType type, std::vector<sn::FrameSensor>& out) {
    auto object = object_type(frame.object_type, frame.object_name);
    if (!object) return;
    sn::FrameSensorRef ref{sn::FrameSensorRef::World{}};
    // Both the type and the name are needed; with only one of them the sensor stays relative to
    // the world.
    if (frame.ref_type && frame.ref_name) {
        auto reference = object_type(*frame.ref_type, *frame.ref_name);
        if (!reference) return;
        ref.value = sn::FrameSensorRef::Object{std::move(*reference)};
    }
    out.push_back({frame.name, std::move(*object), std::move(ref), type});
}

// Both ends must be of the same kind. Geoms are tried before bodies and bodies before subtrees, so
// a geom paired with a body matches nothing and gives an empty result.
std::optional<sn::ContactMatch> contact_match(const mjcf::SensorContact& contact) {
    if (contact.geom1 && contact.geom2) return sn::ContactMatch{sn::ContactMatch::GeomPair{*contact.geom1, *contact.geom2}};
    if (contact.body1 && contact.body2) return sn::ContactMatch{sn::ContactMatch::LinkPair{*contact.body1, *contact.body2}};
    if (contact.subtree1 && contact.subtree2) {
        return sn::ContactMatch{sn::ContactMatch::SubtreePair{*contact.subtree1, *contact.subtree2}};
    }
    return std::nullopt;
}

void compile_contact(const mjcf::SensorContact& contact, std::vector<sn::ContactSensor>& out) {
    // The match is settled first, so a sensor without one returns before any report is built.
    auto match = contact_match(contact);
    if (!match) {
        const std::string name = contact.name.value_or("<unnamed>");
        // Here the site only decides which warning is logged; the sensor is dropped either way.
        if (contact.site) {
            vorrik_log::warn(kTarget, "The site for Contact sensor {} has not supproted yet, will be ignored", name);
        } else {
            vorrik_log::warn(kTarget, "Contact sensor {} has no valid match specification, will be ignored", name);
        }
        return;
    }
    sn::ContactSensorReport report{};
    // Without a data list, or with an empty one, the sensor reports just whether a contact was
    // found. A list holding only Force gives force = true and found = false.
    report.found = !contact.data || contact.data->empty();
    if (contact.data) {
        // Each item only switches its flag on, so order and repeats do not matter.
        for (const mjcf::ContactSensorData item : *contact.data) {
            switch (item) {
                case mjcf::ContactSensorData::Found: report.found = true; break;
                case mjcf::ContactSensorData::Force: report.force = true; break;
                case mjcf::ContactSensorData::Torque: report.torque = true; break;
                case mjcf::ContactSensorData::Dist: report.dist = true; break;
                case mjcf::ContactSensorData::Pos: report.pos = true; break;
                case mjcf::ContactSensorData::Normal: report.normal = true; break;
                case mjcf::ContactSensorData::Tangent: report.tangent = true; break;
            }
        }
    }
    // Indexed by the numeric value of the MJCF enum, so the entries must stay in that enum's
    // order.
    static constexpr std::array kReduce{sn::ContactSensorReduce::None_, sn::ContactSensorReduce::MinDist,
                                        sn::ContactSensorReduce::MaxForce, sn::ContactSensorReduce::NetForce};
    // A missing setting means no reduction. An enum value beyond the table makes at() throw
    // instead of reading past the end.
    const auto reduce = kReduce.at(static_cast<std::size_t>(contact.reduce.value_or(mjcf::ContactSensorReduce::None)));
    out.push_back({contact.name, std::move(*match), contact.num.value_or(1), report, reduce});
}

std::array<float, 2> pair_or_zero(const std::optional<std::array<float, 2>>& pair) {
    if (!pair) return {0.0F, 0.0F};
    return *pair;
}

// All checks against the profile come before any output is filled in. The sensor supplies its
// site, name, rate and exclusion, the profile supplies the pattern and limits.
sn::LidarSensor compile_lidar(const mjcf::SensorLidar& lidar, const LidarAssets& assets) {
    const auto found = assets.find(lidar.asset);
    if (found == assets.end()) {
        throw LoadError::compile(fmt::format("lidar references unknown asset `{}` {}", lidar.asset, lidar.info));
    }
    const mjcf::LidarAsset& asset = found->second;
    // A profile with a report rate leaves the sensor's own rate mandatory, and the error names
    // both the profile and the element.
    if (asset.reportrate && !lidar.hz) {
        throw LoadError::compile(
            fmt::format("lidar profile `{}` with reportrate requires sensor hz {}", lidar.asset, lidar.info));
    }
    if (lidar.hz && asset.hzrange) {
        const float hz = *lidar.hz;
        const float low = (*asset.hzrange)[0];
        const float high = (*asset.hzrange)[1];
        // Both bounds are allowed: with a range of [5, 20], 20 passes and 20.5 throws. Writing it
        // as a negated test also rejects NaN.
        if (!(low <= hz && hz <= high)) {
            throw LoadError::compile(fmt::format("lidar hz {} must be within hzrange [{}, {}] {}",
                                                 vorrik_utils::format::display_f32(hz),
                                                 vorrik_utils::format::display_f32(low),
                                                 vorrik_utils::format::display_f32(high), lidar.info));
        }
    }
    // With a report rate the horizontal count is deliberately left empty, even if the profile
    // gives one. Otherwise it falls back to 1.
    const std::optional<std::uint64_t> hscan =
        asset.reportrate ? std::nullopt : std::optional<std::uint64_t>(asset.hscan.value_or(1));
    sn::LidarSensor out;
    if (asset.pattern == mjcf::LidarPattern::Rings) {
        // Rings have no default elevations, so a profile lacking them cannot be turned into a
        // pattern.
        if (!asset.elevations) throw LoadError::compile("validated rings lidar must have elevations");
        out.pattern.value = sn::LidarPattern::Rings{{asset.elevations->begin(), asset.elevations->end()},
                                                    hscan,
                                                    pair_or_zero(asset.hrange)};
    } else {
        // Any pattern other than rings is built as a grid, where missing counts become 1 and
        // missing ranges become [0, 0].
        out.pattern.value =
            sn::LidarPattern::Grid{hscan, asset.vscan.value_or(1), pair_or_zero(asset.hrange), pair_or_zero(asset.vrange)};
    }
    out.site = lidar.site;
    out.name = lidar.name;
    out.reportrate = asset.reportrate;
    out.hz = lidar.hz;
    // The range limit comes from the profile and is 100 when the profile gives none.
    out.cutoff = asset.cutoff.value_or(100.0F);
    // As with the contact reduction table, positions must follow the numeric values of the MJCF
    // enum.
    static constexpr std::array kExclude{sn::LidarExclude::None_, sn::LidarExclude::ParentBody,
                                         sn::LidarExclude::ParentSubtree};
    // Unless told otherwise, a lidar excludes its parent body.
    out.exclude = kExclude.at(static_cast<std::size_t>(lidar.exclude.value_or(mjcf::LidarExclude::ParentBody)));
    return out;
}

}  // namespace

LidarAssets collect_lidar_assets(const std::vector<mjcf::Asset>& sections) {
    LidarAssets out;
    for (const mjcf::Asset& section : sections) {
        // Later definitions replace earlier ones of the same name, also across sections.
        for (const mjcf::LidarAsset& lidar : section.lidar) out.insert_or_assign(lidar.name, lidar);
    }
    return out;
}

// The output follows the order of the calls below, not the document. A gyro in the first section
// still lands after an accelerometer from the second, because both go into the frame list and
// accelerometers are visited first.
sn::SensorSet compile_sensors(const std::vector<SensorSet>& sections, const LidarAssets& lidar_assets) {
    sn::SensorSet out;
    warn_unsupported(sections);
    auto site_kind = [&](std::vector<mjcf::SensorSite> SensorSet::*kind, sn::FrameSensorType type) {
        each(sections, kind, [&](const mjcf::SensorSite& site) {
            // These sensors become frame sensors on their site, expressed in the site's local
            // frame. That sets them apart from frame sensors written as such, which default to the
            // world.
            out.frame.push_back({site.name, {sn::ObjectType::Site{site.target}}, {sn::FrameSensorRef::Local{}}, type});
        });
    };
    site_kind(&SensorSet::accelerometer, sn::FrameSensorType::FrameLinAcc);
    site_kind(&SensorSet::velocimeter, sn::FrameSensorType::FrameLinVel);
    site_kind(&SensorSet::gyro, sn::FrameSensorType::FrameAngVel);
    // Touch sensors keep a list of their own, since they need only a name and a site.
    each(sections, &SensorSet::touch, [&](const mjcf::SensorSite& s) { out.touch.push_back({s.name, s.target}); });
    // The helpers here share one shape: the member pointer picks the input list and the enum value
    // is stamped on each sensor taken from it.
    auto joint_kind = [&](std::vector<mjcf::SensorJoint> SensorSet::*kind, sn::JointSensorType type) {
        each(sections, kind, [&](const mjcf::SensorJoint& j) { out.joint.push_back({j.name, j.target, type}); });
    };
    joint_kind(&SensorSet::jointpos, sn::JointSensorType::JointPos);
    joint_kind(&SensorSet::jointvel, sn::JointSensorType::JointVel);
    auto subtree_kind = [&](std::vector<mjcf::SensorBody> SensorSet::*kind, sn::SubtreeSensorType type) {
        each(sections, kind, [&](const mjcf::SensorBody& b) { out.subtree.push_back({b.name, b.target, type}); });
    };
    subtree_kind(&SensorSet::subtreecom, sn::SubtreeSensorType::Com);
    subtree_kind(&SensorSet::subtreelinvel, sn::SubtreeSensorType::LinVel);
    subtree_kind(&SensorSet::subtreeangmom, sn::SubtreeSensorType::AngMom);
    auto frame_kind = [&](std::vector<mjcf::SensorFrame> SensorSet::*kind, sn::FrameSensorType type) {
        // Goes through compile_frame instead of pushing directly, because the object or reference
        // may turn out to be unsupported.
        each(sections, kind, [&](const mjcf::SensorFrame& f) { compile_frame(f, type, out.frame); });
    };
    frame_kind(&SensorSet::framepos, sn::FrameSensorType::FramePos);
    frame_kind(&SensorSet::framequat, sn::FrameSensorType::FrameQuat);
    frame_kind(&SensorSet::framelinvel, sn::FrameSensorType::FrameLinVel);
    frame_kind(&SensorSet::frameangvel, sn::FrameSensorType::FrameAngVel);
    // Decided: `framelinacc` measures like an accelerometer on any object.
    frame_kind(&SensorSet::framelinacc, sn::FrameSensorType::FrameLinAcc);
    frame_kind(&SensorSet::framexaxis, sn::FrameSensorType::XAxis);
    frame_kind(&SensorSet::frameyaxis, sn::FrameSensorType::YAxis);
    frame_kind(&SensorSet::framezaxis, sn::FrameSensorType::ZAxis);
    each(sections, &SensorSet::contact, [&](const mjcf::SensorContact& c) { compile_contact(c, out.contact); });
    // Throws on the first lidar that does not fit its profile, so no partial set is returned.
    each(sections, &SensorSet::lidar, [&](const mjcf::SensorLidar& l) { out.lidar.push_back(compile_lidar(l, lidar_assets)); });
    return out;
}

}  // namespace mjcf2tsd
