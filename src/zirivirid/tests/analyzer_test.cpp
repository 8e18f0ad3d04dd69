// The panic analysis of the first world and its window.

#include "gui_frame.hpp"
#include "test_support/simulator/shell_fixture.hpp"

#include <zirivirid/analyzer/analyzer.hpp>
#include <zirivirid/event.hpp>

#include <rararerud_hl/model/apparent.hpp>
#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/world_scene.hpp>
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zirivirid::testing {
namespace {

namespace scene_helpers = rararerud_hl::testing;
using analyzer::Analysis;
using analyzer::AnalysisReport;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A fixed base with a ball-jointed link (DOFs 0 to 2) and a hinged link (DOF 3).
rararerud_core::model::Model ball_and_hinge() {
    tsd::multibody::Link ball = scene_helpers::massive(
        scene_helpers::with_sphere(scene_helpers::with_joint(scene_helpers::link("ball"), "b", scene_helpers::JointType::Ball), "knob"),
        1.0f, Eigen::Vector3f::Constant(0.01f));
    // The link is looked up below as "h_link", a name built from the "h" given here.
    tsd::multibody::Link hinge = scene_helpers::hinged("h", Eigen::Vector3f::UnitX(), 1.0f, Eigen::Vector3f::Zero(), 0.01f);
    return compile(scene_helpers::world_of({scene_helpers::body(scene_helpers::link("base", {std::move(ball), std::move(hinge)}))}));
}

// Turns a link's name into the index that keys Analysis::links, so the expectations need no fixed
// link numbers.
std::size_t link_named(const RarareRud& sim, const std::string& name) {
    return sim.model()->components().get<rararerud_hl::model::apparent::ApparentModel>().link_names.at(name);
}

// The limit itself is allowed, whatever the sign; beyond it, infinities and NaN are suspicious.
TEST(PanicAnalysis, VelocitiesAreSuspiciousPastAMillionOrWhenNotANumber) {
    struct Case {
        float velocity;
        bool suspicious;
    };
    // Floats near a million are 0.0625 apart, so 1000000.125 is two steps above the limit and
    // 999999.94 is the nearest value below it.
    const Case cases[] = {{1000000.0f, false}, {-1000000.0f, false}, {1000000.125f, true}, {-2e6f, true},
                          {-kInf, true},       {kInf, true},         {kNaN, true},         {999999.94f, false}};
    for (const Case c : cases) EXPECT_EQ(analyzer::is_suspicious_velocity(c.velocity), c.suspicious) << c.velocity;
}

TEST(PanicAnalysis, SuspiciousDofsOfOneLinkGiveOneEntry) {
    RarareRud sim = simulation(ball_and_hinge());
    // DOFs 0 and 2 are both bad and both belong to the ball link, so they must merge into one
    // entry. DOF 3 sits exactly on the limit and must not bring in the hinge.
    dofs(sim.instances.items[0]).vel = {kNaN, 0.0f, 2e6f, 1000000.0f};
    const std::optional<Analysis> found = analyzer::analyze(sim);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->links, (std::map<std::size_t, bool>{{link_named(sim, "ball"), true}}));
    EXPECT_TRUE(found->unowned_dofs.empty());

    // The ball's three velocities are cleared, so the negative infinity at DOF 3 leaves the hinge
    // as the sole entry.
    dofs(sim.instances.items[0]).vel = {0.0f, 0.0f, 0.0f, -kInf};
    EXPECT_EQ(analyzer::analyze(sim)->links, (std::map<std::size_t, bool>{{link_named(sim, "h_link"), true}}));
    // A default-constructed simulation gives no analysis at all, which differs from an analysis
    // with empty lists.
    EXPECT_EQ(analyzer::analyze(RarareRud{}), std::nullopt);
}

TEST(PanicAnalysis, ADofNoLinkCoversIsListedOnItsOwn) {
    RarareRud sim = simulation(ball_and_hinge());
    // The ball link handed to a mocap body: its DOFs belong to no link's range.
    auto& apparent = sim.model_mut()->components_mut().get_mut<rararerud_hl::model::apparent::ApparentModel>();
    apparent.link_low_maps.at(link_named(sim, "ball")).target = rararerud_hl::model::link::LowLinkMap::Mocap{0};
    // DOF 1 now has no owner while DOF 3 still belongs to the hinge, so one analysis must fill
    // both lists. The zero velocities at 0 and 2 are unowned too but not suspicious, hence the
    // single 1 expected below.
    dofs(sim.instances.items[0]).vel = {0.0f, kNaN, 0.0f, 3e6f};
    const Analysis found = analyzer::analyze(sim).value();
    EXPECT_EQ(found.links, (std::map<std::size_t, bool>{{link_named(sim, "h_link"), true}}));
    EXPECT_EQ(found.unowned_dofs, std::vector<std::uint64_t>{1});

    AnalysisReport report{found};
    GuiFrame gui;
    // The frame runs the drawing callback and hands back the text, so the window's content can be
    // searched as a string.
    const std::string text = gui.run([&] { analyzer::show_analysis_window(sim, report); });
    EXPECT_NE(text.find("DOF[1] (no link)"), std::string::npos) << text;
}

TEST(PanicAnalysis, TheWindowNamesTheLinkItsGeometriesAndItsVelocities) {
    RarareRud sim = simulation(ball_and_hinge());
    // The middle velocity is harmless, yet the window is expected to print it: a suspicious link
    // shows the velocities of its whole DOF range, here 0 to 2.
    dofs(sim.instances.items[0]).vel = {kNaN, 0.5f, 2e6f, 0.0f};
    AnalysisReport report{analyzer::analyze(sim)};
    GuiFrame gui;
    const std::string text = gui.run([&] { analyzer::show_analysis_window(sim, report); });
    EXPECT_TRUE(gui.shown("Panic Analysis"));
    for (const std::string& expected :
         {std::string("Potential issues detected:"), fmt::format("Link[{}]", link_named(sim, "ball")), std::string("ball"),
          std::string("List[1]"), std::string("Large DOF Velocity"), std::string("[NaN, 0.5, 2000000.0]")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
    }
    // The velocities are those of the panic, not of the world the editor reset after it.
    dofs(sim.instances.items[0]).vel = {0.0f, 0.0f, 0.0f, 0.0f};
    // All four live velocities are zero by now, so a window that read the simulation instead of
    // the report would have no NaN to print.
    EXPECT_NE(gui.run([&] { analyzer::show_analysis_window(sim, report); }).find("[NaN, 0.5, 2000000.0]"), std::string::npos);

    // An emptied report (the window closed) draws nothing.
    report.analysis.reset();
    // Both the text and the window state are checked, since an empty window could still be open
    // without writing a word.
    EXPECT_EQ(gui.run([&] { analyzer::show_analysis_window(sim, report); }).find("Panic"), std::string::npos);
    EXPECT_FALSE(gui.shown("Panic Analysis"));
}

TEST(PanicAnalyzerPlugin, EachPanicReplacesTheReportAndAClosedWindowStaysClosed) {
    rp::App app;
    app.add_plugins(rp::DefaultPlugins());
    app.insert_resource(simulation(ball_and_hinge()));
    app.add_plugins(analyzer::PanicAnalyzerPlugin());
    // Both lambdas fetch the resource anew at each use and bypass change detection, so the test's
    // own edits do not mark it as changed.
    const auto sim = [&]() -> RarareRud& { return app.world().resource_mut<RarareRud>().bypass_change_detection(); };
    const auto report = [&]() -> AnalysisReport& { return app.world().resource_mut<AnalysisReport>().bypass_change_detection(); };
    EXPECT_FALSE(report().analysis.has_value());

    dofs(sim().instances.items[0]).vel = {kNaN, 0.0f, 0.0f, 0.0f};
    // The report is checked right after the trigger with no update between, so the handler has to
    // run within the call.
    app.world().trigger(event::PanicEvent{"first"});
    EXPECT_EQ(report().analysis->links, (std::map<std::size_t, bool>{{link_named(sim(), "ball"), true}}));
    EXPECT_EQ(report().analysis->message, "first");
    // The ball is healthy again and the hinge is not. The whole map is compared below, so an entry
    // left over from the first panic would fail the test.
    dofs(sim().instances.items[0]).vel = {0.0f, 0.0f, 0.0f, kNaN};
    app.world().trigger(event::PanicEvent{"second"});
    EXPECT_EQ(report().analysis->links, (std::map<std::size_t, bool>{{link_named(sim(), "h_link"), true}}));
    EXPECT_EQ(report().analysis->message, "second");

    report().analysis.reset();
    // The test has not removed the NaN at DOF 3, so a plugin that analysed the world on each
    // update, and not on the event, would fill the report again.
    for (int frame = 0; frame < 3; ++frame) app.update();
    EXPECT_FALSE(report().analysis.has_value());

    // Without a world the event leaves the report as it was.
    sim().clear();
    app.world().trigger(event::PanicEvent{"third"});
    EXPECT_FALSE(report().analysis.has_value());
}

TEST(PanicAnalyzerPlugin, AStepThatThrowsIsAnalysedInTheSameFrame) {
    TestApp test;
    test.app.add_plugins(analyzer::PanicAnalyzerPlugin());
    test.install(ball_and_hinge(), 1);
    // A ball joint's quaternion of zero length makes the next step fail.
    dofs(test.world(0)).pos = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // The zero positions make the step fail, and the NaN gives the analysis a link to name. There
    // are five positions but four velocities: the ball takes four quaternion numbers against three
    // DOFs, and the hinge one of each.
    dofs(test.world(0)).vel = {kNaN, 0.0f, 0.0f, 0.0f};
    // A single frame has to cover both the failing step and its analysis.
    test.frame(kStep);
    const auto& report = test.app.world().resource<AnalysisReport>();
    ASSERT_TRUE(report.analysis.has_value());
    EXPECT_EQ(report.analysis->links, (std::map<std::size_t, bool>{{link_named(test.sim(), "ball"), true}}));
}

TEST(PanicAnalyzerPlugin, AStepThatThrowsOpensTheWindowNamingTheLinkInTheWindowedShell) {
    test_support::x11::process_display();
    vorrik_utils::testing::ScratchDirectory data_home;
    // The variable is redirected before the shell is built, so data the shell places under it
    // lands in the scratch directory. The app is declared later and is therefore destroyed before
    // the redirect ends.
    const test_support::ScopedEnvironmentVariable redirect("XDG_DATA_HOME", data_home.path().string());
    test_support::x11::X11Session x11;
    AppSettings settings;
    settings.title = "panic window";
    settings.continuous_update = true;
    settings.panic_analyzer = true;
    settings.setup_scene.scene = SceneModel{ball_and_hinge()};
    std::unique_ptr<rp::App> app = ZiriviRid(std::move(settings), std::make_unique<IdleDelegate>()).build();
    app->finish();
    // The scene is set up during updates, so the loop waits for its instance. It gives up after 20
    // frames, and the assertion on the instance count then reports the failure.
    for (int frame = 0; frame < 20 && app->world().resource<RarareRud>().instances.items.empty(); ++frame) app->update();
    // What the window's widgets write in a frame goes to a log file.
    vorrik_utils::testing::ScratchDirectory scratch;
    const std::string log_path = (scratch / "gui.log").string();
    // Logging has to be on before the window writes its widgets, hence the explicit order against
    // the analyzer's system.
    app->add_systems(rp::Update{}, rp::system("test::log_gui", [&log_path] { ImGui::LogToFile(-1, log_path.c_str()); })
                                       .before("zirivirid::analyzer::analyze_window"));
    RarareRud& sim = app->world().resource_mut<RarareRud>().bypass_change_detection();
    ASSERT_EQ(sim.instances.items.size(), 1u);
    // A ball joint's quaternion of zero length makes the next step fail.
    dofs(sim.instances.items[0]).pos = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    dofs(sim.instances.items[0]).vel = {kNaN, 0.0f, 0.0f, 0.0f};
    std::string logged;
    // Ends at the first frame whose log holds the heading, or after 100 frames, in which case the
    // searches below fail and print the last log.
    for (int frame = 0; frame < 100 && logged.find("Large DOF Velocity") == std::string::npos; ++frame) {
        // ImGui appends to an existing log file, so it is removed to keep each pass to the text of
        // one frame.
        std::filesystem::remove(log_path);
        app->update();
        std::ifstream in(log_path);
        // Without a log file the stream is not open and the string becomes empty, so the loop goes
        // on.
        logged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const auto& report = app->world().resource<AnalysisReport>();
    ASSERT_TRUE(report.analysis.has_value());
    EXPECT_EQ(report.analysis->links, (std::map<std::size_t, bool>{{link_named(sim, "ball"), true}}));
    // The window opens with the failure's own text, as the step raised it.
    ASSERT_FALSE(report.analysis->message.empty());
    // A message shorter than 40 characters is taken whole by substr, so its length needs no check.
    for (const std::string& expected : {report.analysis->message.substr(0, 40), fmt::format("Link[{}]", link_named(sim, "ball")),
                                        std::string("ball"), std::string("[NaN")})
        EXPECT_NE(logged.find(expected), std::string::npos) << expected << " in\n" << logged;
    const ImGuiWindow* window = ImGui::FindWindowByName("Panic Analysis");
    ASSERT_NE(window, nullptr);
    // ImGui keeps a window's record after it stops being drawn, so finding it is not enough;
    // Active tells that it was submitted in the latest frame.
    EXPECT_TRUE(window->Active);
}

}  // namespace
}  // namespace zirivirid::testing
