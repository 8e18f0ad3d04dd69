/*
 * Extracts the path of links between a start link, or the root, and an end link, and answers
 * position, velocity and Jacobian queries along it. The builder walks up the parents twice, once
 * over the model's links and once over the low-level links, then reverses both lists so that they
 * run from base to tip. From the low-level joints it collects the indices into the position and
 * velocity arrays. The reference type combines such a chain with a viewer and a state, and its
 * results follow the chain's order.
 */
#include "rararerud_hl/model/chain.hpp"

#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_core/index_error.hpp>
#include <rararerud_core/model/joint.hpp>
#include <rararerud_core/pipeline/forward.hpp>
#include <vorrik_utils/check.hpp>
#include <vorrik_utils/error.hpp>

#include <fmt/format.h>

#include <algorithm>
#include <bit>

namespace rararerud_hl::model::chain {

namespace {

using rararerud_core::data::InstanceState;

std::string chain_message(const LinkChainError::Case& value) {
    return std::visit(
        [](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, LinkChainError::InvalidChainStructure>) {
                return fmt::format("Invalid chain structure: {}", c.message);
            } else {
                return fmt::format("Unsupported: {}", c.message);
            }
        },
        value);
}

// Shows whether a name is present at all, so an unnamed joint reads None, not an empty string.
std::string debug_name(const std::optional<std::string>& name) {
    return name ? fmt::format("Some(\"{}\")", *name) : std::string("None");
}

[[noreturn]] void unsupported(const std::optional<std::string>& name) {
    throw LinkChainError(LinkChainError::Unsupported{
        fmt::format("Chain does not support joint with more than 1 DoF: {}", debug_name(name))});
}

std::size_t link_named(const apparent::ApparentModel& model, const std::string& name) {
    const auto found = model.link_names.find(name);
    if (found == model.link_names.end()) {
        throw viewer::LookupError(fmt::format("Link with name '{}' not found in the model.", name));
    }
    return found->second;
}

// Two 64-bit FNV-1a hashes with different offsets over the chain's contents.
class Fingerprint {
public:
    // Feeds the value in byte by byte, lowest byte first, by shifting, so the result does not
    // depend on the machine's byte order.
    void add(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            const std::uint64_t b = (value >> (8 * byte)) & 0xffu;
            h_[0] = (h_[0] ^ b) * 0x100000001b3ull;
            h_[1] = (h_[1] ^ b) * 0x100000001b3ull;
        }
    }
    void add(std::span<const std::uint64_t> values) {
        // The length goes in first, so moving an element from the end of one list to the start of
        // the next changes the hash.
        add(values.size());
        for (const std::uint64_t v : values) add(v);
    }
    // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 compare equal but give different
    // hashes.
    void add(float value) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(value))); }
    std::array<std::uint64_t, 2> value() const { return h_; }

private:
    std::array<std::uint64_t, 2> h_{0xcbf29ce484222325ull, 0x84222325cbf29ce4ull};
};

// Throws the caller's message when the link maps to something other than a run of low-level links.
// The reference points into the map, so the map must outlive it.
const link::LowLinkMap::Link& chain_of(const link::LowLinkMap& map, std::string_view message) {
    const auto* chain = std::get_if<link::LowLinkMap::Link>(&map.target);
    if (!chain) throw viewer::LookupError(std::string(message));
    return *chain;
}

}  // namespace

LinkChainError::LinkChainError(Case value) : vorrik_utils::Error(chain_message(value)), value_(std::move(value)) {}

// Returns six rows per index, column after column, with the angular part before the linear part.
// Column j starts at 6 * j in the result but is read from 6 * dof_vel_indices[j] in axes, so index
// 4 reads entries 24 to 29. The point is in world coordinates.
std::vector<float> LinkChain::get_end_point_jac(std::span<const std::uint64_t> dof_vel_indices,
                                                const Eigen::Vector3f& point, std::span<const float> axes) {
    std::vector<float> jac(6 * dof_vel_indices.size());
    for (std::size_t j = 0; j < dof_vel_indices.size(); ++j) {
        const auto six = vorrik_utils::check::slice(axes, 6 * dof_vel_indices[j], 6);
        const Eigen::Vector3f w(six[0], six[1], six[2]);
        // Moves the linear part from the world origin to the point. With w = (0, 0, 1), no linear
        // part and the point (1, 0, 0), the cross product gives (0, 1, 0).
        const Eigen::Vector3f v = Eigen::Vector3f(six[3], six[4], six[5]) + w.cross(point);
        std::copy_n(w.data(), 3, jac.begin() + 6 * j);
        std::copy_n(v.data(), 3, jac.begin() + 6 * j + 3);
    }
    return jac;
}

LinkChain LinkChainBuilder::build() const {
    const auto& components = model.components();
    const auto& scene = components.get<rararerud_core::model::scene::LowPhyScene>();
    const auto& apparent = components.get<apparent::ApparentModel>();
    const std::size_t end = link_named(apparent, end_link);
    std::optional<std::size_t> start;
    if (start_link) start = link_named(apparent, *start_link);

    LinkChain chain;
    chain.end_effector_offset = end_effector_offset;
    std::size_t current = end;
    while (true) {
        chain.links.push_back(current);
        const auto& link = apparent.links[current];
        if (link.joints) chain.joints.push_back(link.joints->first);
        // Tested after the push, so the start link is part of the chain, and a start equal to the
        // end gives a chain of one link.
        if (start && current == *start) break;
        if (!link.parent) {
            // Reaching the root is the normal end only when no start was asked for; otherwise the
            // start is not an ancestor of the end.
            if (start) {
                throw LinkChainError(LinkChainError::InvalidChainStructure{
                    fmt::format("start link '{}' is not a parent of end link '{}'", *start_link, end_link)});
            }
            break;
        }
        current = *link.parent;
    }
    std::reverse(chain.links.begin(), chain.links.end());
    std::reverse(chain.joints.begin(), chain.joints.end());
    // Refused before the low-level walk, while the joint and its name are at hand.
    for (const std::uint64_t j : chain.joints) {
        if (apparent.joints[j].type_ == tarquen_scene_descriptor::multibody::JointType::Ball) {
            unsupported(apparent.joints[j].name);
        }
    }

    const auto& end_chain = chain_of(apparent.link_low_maps[end], "end link must be a link");
    // Without a start, the walk runs up to low-level link 0 and leaves it out.
    std::uint64_t stop = 0;
    bool include_stop = false;
    if (start) {
        const auto& start_chain = chain_of(apparent.link_low_maps[*start], "start link must be a link");
        include_stop = apparent.links[*start].joints.has_value();
        // A start link with joints adds its own motion, so the walk includes its first low-level
        // link. One without joints only marks the boundary, so the walk stops before its last.
        // With first = 3 and count = 2, stop is 3 and included, or 4 and left out.
        stop = include_stop ? start_chain.first : start_chain.first + start_chain.count - 1;
    }
    // A link may cover several low-level links, and the walk has to begin at the last of them.
    // This relies on count being at least 1.
    std::uint64_t low = end_chain.first + end_chain.count - 1;
    while (true) {
        if (low == stop) {
            if (include_stop) chain.low_links.push_back(low);
            break;
        }
        chain.low_links.push_back(low);
        const auto& parent = scene.link_at(low).parent;
        // The stop link ends the loop before its parent is needed, so running out of parents means
        // that the path never met it.
        if (!parent) vorrik_utils::panic("non-base link must have parent");
        low = *parent;
    }
    std::reverse(chain.low_links.begin(), chain.low_links.end());
    for (const std::uint64_t l : chain.low_links) {
        const std::uint64_t joint_index = scene.link_at(l).joint;
        const auto& joint = scene.joint_at(joint_index);
        if (joint.num_dof() != 1) {
            std::optional<std::string> name;
            for (const auto& a : apparent.joints) {
                if (a.low_joint == joint_index) name = a.name;
            }
            // A floating base covers two consecutive low-level joints, so either of them leads
            // back to its name.
            for (const auto& base : apparent.floating_bases) {
                if (base.low_joint == joint_index || base.low_joint + 1 == joint_index) name = base.name;
            }
            unsupported(name);
        }
        // Positions and velocities are numbered separately, so a joint may lack an index in one
        // array and have it in the other; the two lists need not line up.
        if (joint.dof_pos_index != rararerud_core::kNoIndex) chain.dof_pos_indices.push_back(joint.dof_pos_index);
        if (joint.dof_vel_index != rararerud_core::kNoIndex) chain.dof_vel_indices.push_back(joint.dof_vel_index);
    }
    chain.model_id = components.get<rararerud_core::model::ModelUid>().value;

    Fingerprint hash;
    // The model's id is included, so equal index lists taken from two models still give different
    // fingerprints.
    hash.add(chain.model_id);
    hash.add(chain.links);
    hash.add(chain.joints);
    hash.add(chain.low_links);
    hash.add(chain.dof_pos_indices);
    hash.add(chain.dof_vel_indices);
    // A missing offset is hashed as a default pose, so it matches an explicit offset with the same
    // values.
    const Pose offset = end_effector_offset.value_or(Pose{});
    for (const float v : {offset.rotation.x(), offset.rotation.y(), offset.rotation.z(), offset.rotation.w(),
                          offset.translation.x(), offset.translation.y(), offset.translation.z()}) {
        hash.add(v);
    }
    chain.fingerprint = hash.value();
    return chain;
}

// Picks the chain's entries out of a full position array, ordered from base to tip. The array need
// not come from a state, so candidate positions can be read the same way.
std::vector<float> LinkChainRef::get_dof_pos(std::span<const float> dof_pos) const {
    std::vector<float> out;
    out.reserve(chain_->dof_pos_indices.size());
    for (const std::uint64_t i : chain_->dof_pos_indices) out.push_back(vorrik_utils::check::at(dof_pos, i));
    return out;
}

std::vector<float> LinkChainRef::get_joint_pos(const InstanceState& state) const {
    return get_dof_pos(state.components.get<rararerud_core::data::kinematics::DofKinematics>().pos);
}

std::vector<float> LinkChainRef::get_joint_vel(const InstanceState& state) const {
    const auto& vel = state.components.get<rararerud_core::data::kinematics::DofKinematics>().vel;
    std::vector<float> out;
    out.reserve(chain_->dof_vel_indices.size());
    for (const std::uint64_t i : chain_->dof_vel_indices) out.push_back(vorrik_utils::check::at(vel, i));
    return out;
}

Pose LinkChainRef::get_end_link_pose(const InstanceState& state) const {
    // The last entry is the end link because the list was reversed during the build.
    return viewer_->link(chain_->links.back()).get_pose(state);
}

Pose LinkChainRef::get_end_effector_pose(const InstanceState& state) const {
    const Pose end = get_end_link_pose(state);
    // The offset is given in the end link's frame, so it is composed on the right.
    return chain_->end_effector_offset ? end.compose(*chain_->end_effector_offset) : end;
}

std::pair<Eigen::Vector3f, Eigen::Vector3f> LinkChainRef::get_end_effector_vel(const InstanceState& state) const {
    return viewer_->link(chain_->links.back()).get_vel(state);
}

// Takes a point in world coordinates; the two public Jacobian methods convert to that before
// calling.
std::vector<float> LinkChainRef::jacobian_at(const InstanceState& state, const Eigen::Vector3f& point) const {
    // A world made but never moved has no axes yet: an error for that world, not a broken invariant.
    const auto* axes = state.components.find<rararerud_core::pipeline::forward::DofWorldAxes>();
    if (!axes) throw vorrik_utils::Error("the world has no joint axes yet: run forward kinematics or step it first");
    return LinkChain::get_end_point_jac(chain_->dof_vel_indices, point, axes->axes);
}

std::vector<float> LinkChainRef::get_end_point_jac(const InstanceState& state, const Eigen::Vector3f& point) const {
    const Pose end = get_end_link_pose(state);
    // The caller's point is in the end link's frame, so it is rotated and shifted into the world
    // first.
    return jacobian_at(state, end.translation + end.rotation * point);
}

std::vector<float> LinkChainRef::get_end_effector_jac(const InstanceState& state) const {
    return jacobian_at(state, get_end_effector_pose(state).translation);
}

viewer::PluckerTransform LinkChainRef::get_base_link_transform(const InstanceState& state) const {
    // The base is the parent of the chain's first link, which lies outside the chain. If the first
    // link is a root, the world takes its place and the transform is the identity.
    const auto& parent = viewer_->apparent().links[chain_->links.front()].parent;
    if (!parent) return viewer::PluckerTransform::identity();
    return viewer_->link(*parent).get_transform(state);
}

}  // namespace rararerud_hl::model::chain
