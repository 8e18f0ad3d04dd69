// The switch is read once per process, so its enabled path is tested in an
// executable of its own that sets the variable before the first read.

#include <tarquen_profiler/custom_metrics.hpp>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace tarquen_profiler::custom_metrics::enable;
namespace runtime_state = tarquen_profiler::runtime_state;

TEST(EnabledProfiler, ReadsTheVariableOnceAndRecordsMetrics) {
    ASSERT_EQ(setenv("TARQUEN_PROFILER", "On", 1), 0);
    testing::internal::CaptureStderr();
    runtime_state::init();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tarquen profiler initialized: enabled\n");
    ASSERT_TRUE(runtime_state::enabled());

    // Fixed at first read.
    ASSERT_EQ(setenv("TARQUEN_PROFILER", "off", 1), 0);
    EXPECT_TRUE(runtime_state::enabled());

    {
        ScopeCost cost("sim_step");
    }
    record_count("broad_phase_pairs", -3);
    const std::vector<CustomMetric> drained = drain_metrics_cache();
    ASSERT_EQ(drained.size(), 2u);
    EXPECT_EQ(drained[0].path, "sim_step");
    EXPECT_GE(drained[0].value, 0.0);
    EXPECT_EQ(drained[1].path, "broad_phase_pairs");
    EXPECT_EQ(drained[1].value, -3.0);
}

}  // namespace
