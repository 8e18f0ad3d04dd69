#pragma once

// Held contacts. A soft contact that its last solve pressed, and under
// Newton held inside every slide row's bound, keeps where it stuck on its
// two bodies; while it stays within reach of those points its slide rows
// pull back the slip since then, fitted island by island to one motion of
// the island's DOFs (`HeldSlipFit`). The fixed softness of a friction row
// alone lets a held contact give way by that softness times its impulse
// every step, and the steps add up.

#include "held_slip_fit.hpp"
#include "link_pair_rows.hpp"

#include "rararerud_collision/low/data.hpp"
#include "rararerud_collision/low/model.hpp"

#include "rararerud_core/model/scene.hpp"
#include "rararerud_core/pipeline/constraints/buffer.hpp"
#include "tarquen_math/spatial/transform.hpp"

#include <Eigen/Core>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace rararerud_collision::plugin {

/// The softness a contact's friction rows add to their inverse effective
/// mass whatever the force model.
constexpr float kFrictionSoftness = 0.001f;

/// What an active contact's slide rows do: keep their softness alone
/// (`kFree`), pull back no slip yet as the contact is anchored afresh this
/// build (`kAnchored`), or pull back its slip since an earlier build held it
/// (`kHeld`).
enum class SlideHold : std::uint8_t { kFree, kAnchored, kHeld };

/// `params` of a slide row that pulls back `slip`, the share along its
/// direction of the held contact's tangential slip since it stuck (b
/// against a), fitted to one motion of its island.
rararerud_core::pipeline::constraints::buffer::UnilateralForceParams pulling_back(
    rararerud_core::pipeline::constraints::buffer::UnilateralForceParams params, float slip, float dt);

/// `params` of a held contact's slide row under the projected sweeps, whose
/// contact pressed with `normal_impulse` on the last step, softened against
/// `inverse_mass` and its bias bounded by the impulse the cone allows.
rararerud_core::pipeline::constraints::buffer::UnilateralForceParams within_cone(
    rararerud_core::pipeline::constraints::buffer::UnilateralForceParams params, float friction, float normal_impulse,
    float inverse_mass, float dt);

/// The held contacts of one world's row build: measures each island's slips
/// before its rows are built, keeping the anchors for the next build.
struct HeldContacts {
    const rararerud_core::model::scene::LowPhyScene& scene;
    const low::model::ReferenceOverlaps& overlaps;
    low::data::ContactSet& set;
    const low::data::ContactPipelineData& pipeline;
    /// The links' poses, the frames slip anchors are kept in.
    std::span<const tarquen_math::spatial::transform::PluckerTransform> poses;
    LinkPairRows& rows;
    HeldSlipFit& fit;
    /// What each active contact's slide rows do, and the slip each slide
    /// axis pulls back.
    std::vector<SlideHold>& holds;
    std::vector<float>& slips;
    /// The masses the normal rows soften against, whose memory says which
    /// articulations held still; null without a mass matrix.
    const low::data::ReferenceMassMemory* masses;
    /// Holds an island's measured slips, or its projection for the memory.
    std::vector<float>& measured;
    /// The last impulses of each active contact's rows, found by
    /// `find_last_impulses` before the slips are measured.
    std::vector<low::data::ImpulseMap::ContactImpulses>& last;
    /// The DOFs of the model.
    std::uint64_t columns;
    /// Whether the projected sweeps solve the rows (every solver but Newton).
    bool sweeps;
    float dt;

    /// Measures the slips of the held contacts of one island, `island` (its
    /// active contacts), keeping their anchors for the next build, and fits
    /// them to one motion of the island's DOFs: the normal row of each
    /// contact that pressed on the last step asks no motion, the slide rows
    /// of each held one its slip. The rows of a contact that touches without
    /// pressing (a walker's thigh against its shin at the knee) ask nothing,
    /// nor the slide rows of one that slides: asking no slip of them, the fit
    /// would hold still the joints the pull-back turns. An island with
    /// the same contacts as at an earlier build, none of them slid or rolled
    /// while pressed, and whose articulations held still since, projects its
    /// slips through that build's fit: its rows, and so their fit, are the
    /// same. Under the sweeps, in an island that crept at its cone
    /// (`island_slid`), each contact that slid at its bound moves its anchor
    /// on by what it slid over the last step: what slid at the bound is not
    /// pulled back, which only the little the cone leaves beyond the
    /// island's load would do, dragging it back slowly.
    void measure_slips(std::span<const std::uint64_t> island);

    /// Finds the last impulses of every active contact's rows, once a build.
    void find_last_impulses();
    /// The last impulse of active contact `i`'s row `sub_index` (0 its normal row).
    float last_impulse(std::uint64_t i, std::uint32_t sub_index) const {
        return last[i].find(sub_index).value_or(0.0f);
    }

private:
    /// Projects the held slips of `island` through its last fit, when the
    /// memory kept one for `signature` of `held_rows` rows.
    bool project_through_kept_fit(std::span<const std::uint64_t> island, std::uint64_t signature, std::size_t held_rows);
    /// Calls `visit` with the slip of each held slide row of `island`, in order.
    template <class Visit>
    void for_each_held_slip(std::span<const std::uint64_t> island, Visit&& visit) {
        for (const std::uint64_t i : island) {
            if (holds[i] != SlideHold::kHeld) continue;
            const low::data::ActiveContact& active = set.active_contacts[i];
            for (std::uint64_t k = 0; k < active.slide_axes.count; ++k) visit(slips[active.slide_axes.first + k]);
        }
    }
    /// Fits the held slips of `island` to one motion; false when the island
    /// has more DOFs than the fit solves for (its slips stay as measured).
    bool fit_slips(std::span<const std::uint64_t> island);
    /// `i` is the active contact, `normal` its normal row's last impulse.
    bool stuck(std::uint64_t i, const low::data::ActiveContact& active, float normal) const;
    /// `key` is the normal row's key of active contact `i`.
    std::optional<Eigen::Vector3f> held_slip(std::uint64_t i, const low::data::ContactRecord& c,
                                             const low::data::ContactLambdaKey& key,
                                             const low::data::ActiveContact& active, const Eigen::Vector3f& p,
                                             const Eigen::Vector3f& q, float normal, bool held, bool slide,
                                             std::uint64_t& signature);
    /// Whether a slide row of `active`, active contact `i` (whose normal
    /// row's last impulse was `normal`), ended the last solve at its bound,
    /// moving against its impulse.
    bool slid_at_bound(std::uint64_t i, const low::data::ActiveContact& active, float normal) const;
    /// The tangential slip `active` took over the last step, from its slide axes' velocities.
    Eigen::Vector3f slid_over_step(const low::data::ActiveContact& active) const;
    /// Whether every anchored contact of `island` that pressed on the last
    /// step, but those between two links of one articulation, slid at its
    /// bound then (`slid_at_bound`) by at most `kMostCreep`; and one did.
    bool island_slid(std::span<const std::uint64_t> island) const;
    /// The slip at which the slide rows of `active`, active contact `i`, at
    /// the fixed softness, ask the impulses they carried last.
    Eigen::Vector3f carried_slip(std::uint64_t i, const low::data::ActiveContact& active) const;
    bool anchored(const low::data::ActiveContact& active, const low::data::ContactRecord& c,
                  const low::data::ForceEntry& entry, bool overlapping) const;
};

}  // namespace rararerud_collision::plugin
