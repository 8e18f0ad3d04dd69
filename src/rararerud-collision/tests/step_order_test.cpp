// The step graph with contacts runs its stages in one fixed order.

#include "rararerud_collision/builder.hpp"
#include "rararerud_collision/low/force.hpp"
#include "rararerud_collision/low/report.hpp"
#include "rararerud_collision/plugin.hpp"

#include "rararerud_broadphase/impls/plugin.hpp"
#include "rararerud_core/pipeline/clear.hpp"
#include "rararerud_core/pipeline/constraints/build.hpp"
#include "rararerud_core/pipeline/constraints/solve.hpp"
#include "rararerud_core/pipeline/forward.hpp"
#include "rararerud_core/pipeline/union.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

namespace rc = rararerud_core;
namespace rcol = rararerud_collision;

// Index of stage S in the graph's execution order, found by looking up the stage's node and
// searching the order for it. A node missing from the order fails the test and yields the order's
// size.
template <class S>
std::size_t position() {
    const auto& graph = rcol::builder::contact_step_graph();
    const auto node = graph.stage_node<S>();
    EXPECT_TRUE(node.has_value());
    const auto& order = graph.order();
    const auto it = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.first == *node; });
    EXPECT_NE(it, order.end());
    return static_cast<std::size_t>(it - order.begin());
}

TEST(ContactStepOrder, EveryStageAfterWhatItReads) {
    const std::vector<std::size_t> chain = {
        position<rc::pipeline::forward::ForwardKinematic>(),
        position<rararerud_broadphase::impls::plugin::BroadPhase>(),
        position<rcol::plugin::CollisionStage>(),
        position<rc::pipeline::union_::UnionStage>(),
        position<rc::pipeline::constraints::BuildConstraints>(),
        position<rc::pipeline::constraints::SolveConstraints>(),
        position<rcol::low::force::ComputeContactForces>(),
        position<rcol::low::report::ContactReportStage>(),
        position<rc::pipeline::clear::ClearAccumulatedForce>(),
    };
    // Only the relative order is checked, so other stages may sit between these: positions 0, 2, 3
    // pass, while 0, 3, 2 do not.
    EXPECT_TRUE(std::is_sorted(chain.begin(), chain.end()));
    // Sorting alone would allow a stage after the clear; this requires ClearAccumulatedForce to
    // hold the last position, so that no stage runs after it.
    EXPECT_EQ(chain.back(), rcol::builder::contact_step_graph().order().size() - 1);
}

}  // namespace
