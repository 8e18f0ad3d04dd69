/*
 * Exercises ComputeGraph with small stages that append to a shared string log, so the order of
 * execution can be read back as text. Stages are registered with add, linked further with add_dep,
 * given depths by compile and then executed by run, which refuses a graph that still needs a
 * compile. The tests compare the resulting edges, depths and log entries, and the panic messages
 * on misuse. Where no path connects two stages, their relative order is left unchecked.
 */
#include "rararerud_core/graph/compute_graph.hpp"

#include "test_support/panic.hpp"

#include "vorrik_utils/mem/object.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace graph_test {

struct Trace {
    // A pointer, so that stages receiving Trace by value still append to the caller's log, which
    // must outlive the run.
    std::vector<std::string>* log;
};

// The # operator turns the type name into the logged text, so a log entry equals the name of the
// stage type that ran.
#define TRACE_STAGE(Name) \
    struct Name { \
        void run(Trace trace) const { trace.log->push_back(#Name); } \
    };
TRACE_STAGE(StageA)
TRACE_STAGE(StageB)
TRACE_STAGE(StageC)
TRACE_STAGE(StageD)
TRACE_STAGE(StageE)
TRACE_STAGE(Unregistered)
#undef TRACE_STAGE

// A stage with data, to show each copy keeps its own.
struct Tagged {
    std::string tag;
    // Logs the instance's data instead of its type name, so two nodes of this one type can be told
    // apart.
    void run(Trace trace) const { trace.log->push_back(tag); }
};

struct UsesPools {
    // A stage may offer run_with_mems in place of run; the graph then passes object pools along
    // with the context.
    void run_with_mems(Trace trace, vorrik_utils::mem::ObjectPools& mems) const {
        auto scratch = mems.take<std::vector<int>>();
        scratch->push_back(1);
        // Compares addresses, because only identity shows that the graph passed the pools of the
        // thread that called run.
        trace.log->push_back(&mems == &vorrik_utils::mem::mem_pool() ? "this thread's pools" : "other pools");
    }
};

}  // namespace graph_test

namespace {

using namespace graph_test;
using Graph = rararerud_core::graph::ComputeGraph<Trace>;
using Log = std::vector<std::string>;
using rararerud_core::graph::NodeId;
using test_support::panic_message;

// Ids start at 2^32 and rise by one per added node, so the second node is first_id + 1. The shift
// is done in NodeId because a 32-bit int cannot be shifted by 32.
constexpr NodeId first_id = NodeId{1} << 32;

// Starts from an empty log each time, so a test sees just what this one run appended.
Log run(const Graph& graph) {
    Log log;
    graph.run(Trace{&log});
    return log;
}

// Returns 0 for a node that is registered but absent from the compiled order; depths start at 1,
// so the two cannot be confused. S must be registered, since the optional id is dereferenced
// without a check.
template <class S>
std::uint32_t depth_of(const Graph& graph) {
    const NodeId id = *graph.stage_node<S>();
    const auto& order = graph.order();
    const auto found = std::find_if(order.begin(), order.end(), [&](const auto& entry) { return entry.first == id; });
    return found == order.end() ? 0 : found->second;
}

// A missing name yields log.size(), so comparing the result with the size tells whether the stage
// ran.
std::ptrdiff_t position(const Log& log, const std::string& name) {
    return std::find(log.begin(), log.end(), name) - log.begin();
}

TEST(ComputeGraph, EmptyGraphCompilesAndRunsNothing) {
    Graph graph;
    EXPECT_FALSE(graph.need_recompile());
    graph.compile();
    EXPECT_TRUE(run(graph).empty());
}

TEST(ComputeGraph, SingleStageHasDepthOneAndRunsOncePerRun) {
    Graph graph;
    graph.add(StageA{});
    graph.compile();
    EXPECT_EQ(graph.order(), (std::vector<std::pair<NodeId, std::uint32_t>>{{first_id, 1}}));
    EXPECT_EQ(run(graph), Log{"StageA"});
    // A second run without a compile in between shows that running does not use up the compiled
    // order.
    EXPECT_EQ(run(graph), Log{"StageA"});
}

TEST(ComputeGraph, NodesAreNamedAfterTheStageTypeAndNumberedFromTwoToTheThirtySecond) {
    Graph graph;
    graph.add(StageA{});
    // The first template argument is the new stage and the ones after it are its dependencies, so
    // StageB runs after StageA.
    graph.add<StageB, StageA>(StageB{});
    EXPECT_EQ(graph.stage_node<StageA>(), first_id);
    EXPECT_EQ(graph.stage_node<StageB>(), first_id + 1);
    const auto& node = *graph.nodes().get(first_id + 1);
    EXPECT_EQ(node.name, "StageB");
    EXPECT_EQ(node.type_name, "graph_test::StageB");
    EXPECT_TRUE(node.enabled);
    EXPECT_EQ(node.deps, (std::unordered_set<NodeId>{first_id}));
    // An edge is stored at both ends: in deps of the later node and in dependents of the earlier
    // one. Base nodes are those with empty deps.
    EXPECT_EQ(graph.nodes().get(first_id)->dependents, (std::unordered_set<NodeId>{first_id + 1}));
    EXPECT_EQ(graph.base_nodes(), (std::unordered_set<NodeId>{first_id}));
    EXPECT_EQ(rararerud_core::graph::short_name("NoNamespace"), "NoNamespace");
}

TEST(ComputeGraph, ChainRunsInDependencyOrder) {
    Graph graph;
    graph.add(StageA{});
    graph.add<StageB, StageA>(StageB{});
    graph.add<StageC, StageB>(StageC{});
    graph.compile();
    EXPECT_EQ((std::vector<std::uint32_t>{depth_of<StageA>(graph), depth_of<StageB>(graph), depth_of<StageC>(graph)}),
              (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(run(graph), (Log{"StageA", "StageB", "StageC"}));
}

TEST(ComputeGraph, DiamondRunsTheJoinAfterBothBranches) {
    Graph graph;
    graph.add(StageA{});
    graph.add<StageB, StageA>(StageB{});
    // StageA is named twice, but deps is a set, so the duplicate collapses into one edge, as the
    // size check at the end confirms.
    graph.add<StageC, StageA, StageA>(StageC{});
    graph.add<StageD, StageC, StageB>(StageD{});
    graph.compile();
    // StageB and StageC both have depth 2, which puts the join at 3. Either branch may run first,
    // so only the two ends of the log are checked.
    EXPECT_EQ(depth_of<StageD>(graph), 3u);
    const Log log = run(graph);
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log.front(), "StageA");
    EXPECT_EQ(log.back(), "StageD");
    EXPECT_EQ(graph.nodes().get(*graph.stage_node<StageC>())->deps.size(), 1u);
}

TEST(ComputeGraph, DepthIsTheLongestPathFromABaseNode) {
    Graph graph;
    graph.add(StageA{});
    graph.add<StageB, StageA>(StageB{});
    graph.add<StageC, StageB>(StageC{});
    graph.add<StageD, StageC>(StageD{});
    // StageE depends on StageA at depth 1 and StageD at depth 4. The shortest path would give it
    // depth 2 and let it run before StageD; the longest gives 4 + 1 = 5.
    graph.add<StageE, StageA, StageD>(StageE{});
    graph.compile();
    EXPECT_EQ(depth_of<StageD>(graph), 4u);
    EXPECT_EQ(depth_of<StageE>(graph), 5u);
    EXPECT_EQ(run(graph).back(), "StageE");
}

TEST(ComputeGraph, UnregisteredStagesStopAndLeaveTheGraphUnchanged) {
    Graph graph;
    graph.add(StageA{});
    graph.compile();
    // StageA resolves before Unregistered fails. Linking dependencies while still resolving them
    // would leave StageA with a dependent that was never added, which the checks on nodes and
    // dependents below would catch.
    EXPECT_EQ(panic_message([&] { graph.add<StageB, StageA, Unregistered>(StageB{}); }),
              "Stage not found: graph_test::Unregistered");
    EXPECT_EQ(panic_message([&] { graph.add_dep<StageA, Unregistered>(); }),
              "Stage not found: graph_test::Unregistered");
    // When the receiving stage itself is missing, the message carries no type name, unlike the one
    // for a missing dependency.
    EXPECT_EQ(panic_message([&] { graph.add_dep<Unregistered, StageA>(); }), "Stage not found");
    // The receiver is looked up even if no dependencies are listed.
    EXPECT_EQ(panic_message([] { Graph().add_dep<StageA>(); }), "Stage not found");
    EXPECT_EQ(graph.nodes().size(), 1u);
    EXPECT_FALSE(graph.stage_node<StageB>().has_value());
    EXPECT_FALSE(graph.need_recompile());
    EXPECT_TRUE(graph.nodes().get(first_id)->dependents.empty());
}

TEST(ComputeGraph, AddDepOnABaseNodeMovesItAfterItsNewDependencies) {
    Graph graph;
    // StageB goes in first, so insertion order alone would run it before StageA and only the new
    // edge can reverse them.
    graph.add(StageB{});
    graph.add(StageA{});
    graph.add_dep<StageB, StageA>();
    EXPECT_EQ(graph.base_nodes(), (std::unordered_set<NodeId>{*graph.stage_node<StageA>()}));
    graph.compile();
    EXPECT_EQ(run(graph), (Log{"StageA", "StageB"}));
}

TEST(ComputeGraph, AddDepKeepsEarlierEdges) {
    Graph graph;
    graph.add(StageA{});
    graph.add(StageB{});
    graph.add<StageC, StageA>(StageC{});
    graph.add_dep<StageC, StageB>();
    const auto& deps = graph.nodes().get(*graph.stage_node<StageC>())->deps;
    EXPECT_EQ(deps, (std::unordered_set<NodeId>{*graph.stage_node<StageA>(), *graph.stage_node<StageB>()}));
    graph.compile();
    EXPECT_EQ(run(graph).back(), "StageC");
}

TEST(ComputeGraph, AddDepOfAnExistingDependencyOnlyMarksTheGraph) {
    Graph graph;
    graph.add(StageA{});
    graph.add<StageB, StageA>(StageB{});
    graph.compile();
    // A copy, since a reference would follow the next compile and compare the order with itself.
    const auto order = graph.order();
    // With no dependencies listed nothing changes, and no compile becomes due.
    graph.add_dep<StageB>();
    EXPECT_FALSE(graph.need_recompile());
    // Repeating an existing edge does make a compile due, although both sets stay at size 1 and
    // the new order equals the old one.
    graph.add_dep<StageB, StageA>();
    EXPECT_TRUE(graph.need_recompile());
    EXPECT_EQ(graph.nodes().get(*graph.stage_node<StageB>())->deps.size(), 1u);
    EXPECT_EQ(graph.nodes().get(*graph.stage_node<StageA>())->dependents.size(), 1u);
    graph.compile();
    EXPECT_EQ(graph.order(), order);
}

TEST(ComputeGraph, CycleReachedFromABaseNodeStopsCompilation) {
    Graph graph;
    graph.add(StageA{});
    graph.add<StageB, StageA>(StageB{});
    graph.compile();
    const auto order = graph.order();
    // A self-edge is the smallest cycle. StageB keeps its edge from StageA, so compilation reaches
    // the cycle from a base node.
    graph.add_dep<StageB, StageB>();
    EXPECT_EQ(panic_message([&] { graph.compile(); }), "Loop detected in the compute graph.");
    // A failed compile keeps the previous order, but the graph stays marked and therefore cannot
    // be run with it.
    EXPECT_EQ(graph.order(), order);
    EXPECT_TRUE(graph.need_recompile());
}

TEST(ComputeGraph, CycleNoBaseNodeReachesIsLeftOut) {
    Graph graph;
    graph.add(StageA{});
    graph.add(StageB{});
    graph.add<StageC, StageB>(StageC{});
    // This edge removes StageB from the base nodes. StageA is the only one left and has no path to
    // the cycle, so compile succeeds and neither StageB nor StageC runs.
    graph.add_dep<StageB, StageC>();
    graph.compile();
    EXPECT_EQ(run(graph), Log{"StageA"});
}

TEST(ComputeGraph, ARegisteredTypeAddedAgainGetsASecondNodeThatLaterCallsReach) {
    Graph graph;
    graph.add(Tagged{"first"});
    graph.add(Tagged{"second"});
    // A type resolves to its most recently added node, so StageA depends on "second" at first_id +
    // 1 and has no edge to "first".
    graph.add<StageA, Tagged>(StageA{});
    graph.compile();
    EXPECT_EQ(graph.stage_node<Tagged>(), first_id + 1);
    EXPECT_EQ(graph.nodes().get(first_id + 2)->deps, (std::unordered_set<NodeId>{first_id + 1}));
    Log log = run(graph);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_LT(position(log, "second"), position(log, "StageA"));
    // Without an edge to StageA, "first" may run anywhere; a position below 3, the log size, only
    // proves that it ran.
    EXPECT_LT(position(log, "first"), 3);
}

TEST(ComputeGraph, RunningAChangedGraphNeedsACompile) {
    Graph graph;
    graph.add(StageA{});
    EXPECT_EQ(panic_message([&] { run(graph); }), "graph need recompile");
    graph.compile();
    const auto order = graph.order();
    graph.compile();
    EXPECT_EQ(graph.order(), order);
    graph.add<StageB, StageA>(StageB{});
    EXPECT_EQ(panic_message([&] { run(graph); }), "graph need recompile");
    // StageC is added without dependencies and compiled, so that the add_dep below is the sole
    // reason the next run is refused.
    graph.add(StageC{});
    graph.compile();
    graph.add_dep<StageC, StageB>();
    EXPECT_EQ(panic_message([&] { run(graph); }), "graph need recompile");
}

TEST(ComputeGraph, CopiesRunTheSameStagesAndChangeIndependently) {
    Graph source;
    source.add(Tagged{"t"});
    source.add<StageA, Tagged>(StageA{});
    source.compile();
    // Copied after the compile, so the copy carries the compiled order and can run at once.
    Graph copy = source;
    EXPECT_EQ(run(copy), run(source));
    EXPECT_EQ(copy.order(), source.order());
    // The copy's StageA gains a dependent here. If copies shared their nodes, the source's StageA
    // would gain it too.
    copy.add<StageB, StageA>(StageB{});
    EXPECT_FALSE(source.need_recompile());
    EXPECT_EQ(source.nodes().size(), 2u);
    EXPECT_EQ(source.nodes().get(*source.stage_node<StageA>())->dependents.size(), 0u);
    copy.compile();
    EXPECT_EQ(run(copy), (Log{"t", "StageA", "StageB"}));
    EXPECT_EQ(run(source), (Log{"t", "StageA"}));
}

TEST(ComputeGraph, PoolStagesReceiveTheCallingThreadsPools) {
    Graph graph;
    graph.add(UsesPools{});
    graph.compile();
    EXPECT_EQ(run(graph), Log{"this thread's pools"});
    // The vector taken during the run is back in the pools. The exact count assumes that nothing
    // earlier on this thread left another idle vector of this type.
    EXPECT_EQ(vorrik_utils::mem::mem_pool().idle_count<std::vector<int>>(), 1u);
}

TEST(ComputeGraph, StagesAreReachableThroughTheirRunners) {
    Graph graph;
    graph.add(Tagged{"x"});
    const auto& runner = *graph.nodes().get(first_id)->stage;
    EXPECT_EQ(rararerud_core::graph::stage_as<Tagged>(runner).tag, "x");
    // stage_as checks the stored type, so asking for a different stage panics instead of
    // reinterpreting the data.
    EXPECT_EQ(panic_message([&] { (void)rararerud_core::graph::stage_as<StageA>(runner); }), "downcast failed");
}

}  // namespace
