// solo12's base hull overlaps its front-left upper-leg hull 4.6 mm where the
// witness of the overlap lies on an edge between two coplanar triangles of
// the base's flat side. Two poses one rounding apart, taken from a drop that
// never came to rest, pick one triangle or the other; with one of them the
// picked faces clipped to nothing and the overlapping hulls were reported as
// not touching on alternate steps, each return a kick.

#include "support.hpp"

#include <rararerud/loader.hpp>
#include <rararerud/simulator.hpp>

#include <rararerud_collision/low/data.hpp>
#include <rararerud_core/data/kinematics.hpp>
#include <rararerud_hl/data.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <utility>

namespace rararerud::loader {
namespace {

using rararerud_collision::low::data::ContactData;
using rararerud_core::data::kinematics::DofKinematics;

/// A pair's contacts: their count and the deepest depth.
struct PairSummary {
    std::uint64_t count = 0;
    float deepest = 0.0f;
};

using Contacts = std::map<std::pair<std::uint64_t, std::uint64_t>, PairSummary>;

/// The robot's contacts at `pos` (base pose, then its twelve joints).
Contacts contacts_at(const std::array<float, 19>& pos) {
    const auto file = std::filesystem::path(RARARERUD_ROBOTS_DATA_DIR) / "robots/solo_description/robots/solo12.urdf";
    const auto model = SceneLoaderFromFile{file}.try_load();
    auto state = rararerud_hl::data::make_data(model);
    std::copy(pos.begin(), pos.end(), state.components.get_mut<DofKinematics>().pos.begin());
    simulator::forward_kinematic(model, state);
    const auto& set = state.components.get<ContactData>().set;
    Contacts out;
    for (const auto& [key, pair] : set.pair_map) {
        PairSummary& summary = out[{pair.collider_a, pair.collider_b}];
        summary.count = pair.contact_count;
        for (std::uint64_t k = 0; k < pair.contact_count; ++k) {
            summary.deepest = std::min(summary.deepest, set.contacts[pair.first_contact + k].depth);
        }
    }
    return out;
}

TEST(HullSelfContact, HullsOverlappingAtAnEdgeOfCoplanarFacesTouchWhicheverFaceIsPicked) {
    const std::array<float, 19> before{0x1.3bf3c6p-7f,  0x1.55a80ep-7f,  0x1.1b2112p-5f,  0x1.5ed17ep-5f,
                                       -0x1.811ab6p-7f, -0x1.c0506p-12f, 0x1.ff7ebp-1f,   -0x1.02b04cp+0f,
                                       0x1.b3ff48p+0f,  -0x1.b35576p+1f, 0x1.1cce7cp-2f,  -0x1.910af6p+0f,
                                       0x1.96888ep+1f,  -0x1.4d972ep-1f, 0x1.a5d84p+0f,   -0x1.9ab9fap+1f,
                                       -0x1.ed4238p-3f, 0x1.88a8fcp+0f,  -0x1.856c3ap+1f};
    const std::array<float, 19> after{0x1.3beeap-7f,   0x1.55a406p-7f,  0x1.1b2408p-5f,  0x1.5ee872p-5f,
                                      -0x1.8148f4p-7f, -0x1.bbf84ep-12f, 0x1.ff7e9ep-1f, -0x1.02be16p+0f,
                                      0x1.b4029p+0f,   -0x1.b35906p+1f, 0x1.1cc8e8p-2f,  -0x1.91093cp+0f,
                                      0x1.96884cp+1f,  -0x1.4d9d42p-1f, 0x1.a5d9dap+0f,  -0x1.9aba8cp+1f,
                                      -0x1.ed285p-3f,  0x1.88a926p+0f,  -0x1.856dcap+1f};
    const Contacts first = contacts_at(before);
    const Contacts second = contacts_at(after);
    // The base against each upper leg, the front-left one 4.6 mm deep.
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [pair, summary] : first) {
        SCOPED_TRACE(::testing::PrintToString(pair));
        ASSERT_EQ(second.count(pair), 1u) << "the pair is reported as not touching";
        EXPECT_EQ(second.at(pair).count, summary.count);
        EXPECT_NEAR(second.at(pair).deepest, summary.deepest, 1e-4f);
    }
    EXPECT_LT(std::min_element(first.begin(), first.end(), [](const auto& x, const auto& y) {
                  return x.second.deepest < y.second.deepest;
              })->second.deepest,
              -4.5e-3f);
}

}  // namespace
}  // namespace rararerud::loader
