// The shell's logging notice, in a process whose logging a host owns: the
// process slots can be set once, so this is the only test of the binary.

#include <zirivirid/app/zirivirid.hpp>
#include <zirivirid/gs_ibl_baker/run.hpp>

#include <vorrik_log/facade/dispatch.hpp>
#include <vorrik_log/facade/subscriber.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zirivirid::app {
namespace {

namespace rp = render_platform::app;

class QuitAtOnce final : public AppDelegate {
public:
    void configure_app(rp::App&) override {}
    void setup(rp::World&) override {}
    void on_scene_spawned(SceneSpawnedContext&) override {}
    void on_update(rp::World& world) override { world.resource_mut<rp::Events<rp::AppExit>>()->send(rp::AppExit::success()); }
    void on_panic(rp::World&) override {}
};

TEST(ShellLogging, ExternallyOwnedLoggingIsReportedOnceForTwoRuns) {
    ASSERT_TRUE(vorrik_log::facade::global_default().set(std::make_shared<vorrik_log::facade::Stack>()));
    const auto headless = [] {
        AppSettings settings;
        settings.headless = true;
        return settings;
    };
    testing::internal::CaptureStderr();
    ZiriviRid(headless(), std::make_unique<QuitAtOnce>()).run();
    ZiriviRid(headless(), std::make_unique<QuitAtOnce>()).run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "zirivirid: global logging is externally owned; process controls and live log sinks are unavailable\n");
    // The baker refuses to run, before it reads its arguments.
    EXPECT_EQ(gs_ibl_baker::imp::run_from_args({"--help"}),
              std::optional<std::string>("global logging is externally owned (Subscriber); gs_ibl_baker requires Vorrik logging ownership"));
}

}  // namespace
}  // namespace zirivirid::app
