// The profiler switch is read once per process, so the metrics a real
// service makes of its diagnostics are tested in an executable of its own
// that turns it on before the first read.

#include "client_fixture.hpp"

#include <render_platform/app/diagnostics.hpp>

#include <tarquen_profiler/custom_metrics.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <numeric>
#include <string>
#include <vector>

namespace vorrik_render::testing {
namespace {

namespace metrics = tarquen_profiler::custom_metrics::enable;

const std::vector<std::string> kDiagnostics = {"frame_time", "fps", "frame_count", "render/cpu_time"};

class DiagnosticsMetrics : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_EQ(setenv("TARQUEN_PROFILER", "on", 1), 0);
        ::testing::internal::CaptureStderr();
        tarquen_profiler::runtime_state::init();
        ::testing::internal::GetCapturedStderr();
    }

    // The values each diagnostic reported while a real service ran a few
    // frames, in order.
    static std::map<std::string, std::vector<double>> served(bool diagnostics) {
        EXPECT_TRUE(tarquen_profiler::runtime_state::enabled());
        metrics::drain_metrics_cache();
        options::AppOptions options = headless_options();
        options.enable_render_diagnostics = diagnostics;
        client::RenderApp app = real_service(options);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(probe<bool>(app, [](render_platform::app::World&) { return true; }));
        }
        app.close();
        std::map<std::string, std::vector<double>> reported;
        for (const metrics::CustomMetric& metric : metrics::drain_metrics_cache()) reported[metric.path].push_back(metric.value);
        return reported;
    }
};

TEST_F(DiagnosticsMetrics, OnEveryFrameReportsTheNewestValueOfEachDiagnostic) {
    const std::map<std::string, std::vector<double>> reported = served(true);
    for (const std::string& path : kDiagnostics) EXPECT_TRUE(reported.contains(path)) << path;
    // Measured before the hook: the counts it reports are 1, 2, 3, ...
    const std::vector<double>& counts = reported.at("frame_count");
    ASSERT_GE(counts.size(), 4u);
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<double>(i + 1)) << i;
    // The first frame has no frame time yet and has not rendered yet.
    EXPECT_EQ(reported.at("frame_time").size(), counts.size() - 1);
    EXPECT_EQ(reported.at("fps").size(), counts.size() - 1);
    EXPECT_EQ(reported.at("render/cpu_time").size(), counts.size() - 1);
    for (const std::string& path : kDiagnostics) {
        for (const double value : reported.at(path)) EXPECT_GT(value, 0.0) << path;
    }
    // The profiler's "Perf3": every frame counts the client requests it took, the three probes among them.
    const std::vector<double>& requests = reported.at("render_req/frame");
    EXPECT_EQ(requests.size(), counts.size());
    EXPECT_GE(std::accumulate(requests.begin(), requests.end(), 0.0), 3.0);
    for (const double value : requests) EXPECT_TRUE(value == 0.0 || value == 1.0) << value;
}

TEST_F(DiagnosticsMetrics, OffReportsNone) {
    const std::map<std::string, std::vector<double>> reported = served(false);
    for (const std::string& path : kDiagnostics) EXPECT_FALSE(reported.contains(path)) << path;
}

}  // namespace
}  // namespace vorrik_render::testing
