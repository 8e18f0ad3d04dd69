// The profiler switch is read once per process, so the timing of stages is
// tested in an executable of its own that turns it on before the first read.

#include "rararerud_core/graph/compute_graph.hpp"

#include <tarquen_profiler/custom_metrics.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace stage_timing_test {

struct Trace {
    std::vector<std::string>* log;
};

struct Kinematics {
    void run(Trace trace) const { trace.log->push_back("Kinematics"); }
};

// Long enough that its measure cannot round down to nothing.
struct SlowSolve {
    void run(Trace trace) const {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        trace.log->push_back("SlowSolve");
    }
};

}  // namespace stage_timing_test

namespace {

using namespace stage_timing_test;
namespace metrics = tarquen_profiler::custom_metrics::enable;

TEST(ProfiledGraph, EachStageIsMeasuredUnderItsNameInRunOrder) {
    ASSERT_EQ(setenv("TARQUEN_PROFILER", "on", 1), 0);
    testing::internal::CaptureStderr();
    tarquen_profiler::runtime_state::init();
    testing::internal::GetCapturedStderr();
    ASSERT_TRUE(tarquen_profiler::runtime_state::enabled());
    metrics::drain_metrics_cache();

    rararerud_core::graph::ComputeGraph<Trace> graph;
    graph.add<SlowSolve>(SlowSolve{});
    graph.add<Kinematics>(Kinematics{});
    graph.add_dep<SlowSolve, Kinematics>();
    graph.compile();
    std::vector<std::string> log;
    graph.run(Trace{&log});
    graph.run(Trace{&log});

    const std::vector<metrics::CustomMetric> drained = metrics::drain_metrics_cache();
    ASSERT_EQ(drained.size(), 4u);
    for (std::size_t i = 0; i < drained.size(); ++i) {
        EXPECT_EQ(drained[i].path, log[i]);
        EXPECT_GE(drained[i].value, drained[i].path == "SlowSolve" ? 3.0 : 0.0) << drained[i].path;
    }
    EXPECT_EQ(log, (std::vector<std::string>{"Kinematics", "SlowSolve", "Kinematics", "SlowSolve"}));
}

}  // namespace
