/*
 * Checks the exact texts and counts that recorded diagnostics turn into. Records gather in a
 * `ConverterDiagnostics`; `unsupported()` then gives a warning with counts per feature and a
 * detail message with one line per distinct entry, and `emit_logs` sends the warning to the log.
 * The logging tests build their `LogCapture` before emitting, so that it is in place to collect
 * the messages.
 */
#include "usd2tsd/diagnostic.hpp"

#include <gtest/gtest.h>
#include <vorrik_log/testing/log_capture.hpp>

namespace {

using usd2tsd::diagnostic::ConverterDiagnostics;

TEST(UsdDiagnostics, RepeatsCountInTheDetailSuffixAndTheWarning) {
    ConverterDiagnostics diagnostics;
    // Two identical records share one detail line, marked (x2), while the warning and its total
    // still count both.
    diagnostics.record_unsupported_path("/data/robot.usda", "/World/arm/joint1", "physics:density", "deferred");
    diagnostics.record_unsupported_path("/data/robot.usda", "/World/arm/joint1", "physics:density", "deferred");
    EXPECT_EQ(*diagnostics.unsupported().warning_message(),
              "unsupported USD features ignored: total=2\n  - unsupported physics:density=2");
    EXPECT_EQ(*diagnostics.unsupported().detail_message(),
              "unsupported USD feature details:\n"
              "  - unsupported physics:density in /data/robot.usda#/World/arm/joint1, deferred (x2)");
}

TEST(UsdDiagnostics, FeaturesAreListedInByteOrder) {
    ConverterDiagnostics diagnostics;
    // The records arrive as b, a, with paths paired against the feature order, so neither
    // recording order nor path order would give the expected texts.
    diagnostics.record_unsupported_path("f.usda", "/p", "b");
    diagnostics.record_unsupported_path("f.usda", "/q", "a");
    EXPECT_EQ(*diagnostics.unsupported().warning_message(),
              "unsupported USD features ignored: total=2\n  - unsupported a=1\n  - unsupported b=1");
    EXPECT_EQ(*diagnostics.unsupported().detail_message(),
              "unsupported USD feature details:\n  - unsupported a in f.usda#/q\n  - unsupported b in f.usda#/p");
}

TEST(UsdDiagnostics, AnAttributeReadTwiceCountsOnce) {
    ConverterDiagnostics diagnostics;
    tarquen_usd_scene::UsdSchemaReadContext context;
    context.record_unsupported_authored_attr(tarquen_usd_scene::PrimRef("/j"), "PhysicsJoint", std::string_view("physics:breakForce"));
    diagnostics.record_schema_context("f.usda", context);
    // The second pass over the same context leaves the count at 1, unlike two calls to
    // `record_unsupported_path`.
    diagnostics.record_schema_context("f.usda", context);
    EXPECT_EQ(diagnostics.unsupported().features.at("physics:breakForce"), 1u);
}

TEST(UsdDiagnostics, NothingRecordedLogsNothing) {
    const vorrik_log::testing::LogCapture capture("usd2tsd::diagnostic");
    ConverterDiagnostics().emit_logs();
    EXPECT_TRUE(capture.messages().empty());
    EXPECT_FALSE(ConverterDiagnostics().unsupported().detail_message());
}

TEST(UsdDiagnostics, EmitLogsWarnsUnderTheDiagnosticTarget) {
    const vorrik_log::testing::LogCapture capture("usd2tsd::diagnostic");
    ASSERT_TRUE(capture.installed());
    ConverterDiagnostics diagnostics;
    diagnostics.record_unsupported_path("f.usda", "/p", "a");
    diagnostics.emit_logs();
    EXPECT_EQ(capture.messages(),
              std::vector<std::string>{"unsupported USD features ignored: total=1\n  - unsupported a=1"});
}

TEST(UsdDiagnostics, CompositionDiagnosticsCountPerKind) {
    const vorrik_log::testing::LogCapture capture("usd2tsd");
    ASSERT_TRUE(capture.installed());
    // Grouping is by the first field: x comes twice with different messages and gives x=2.
    usd2tsd::emit_composition_diagnostics("s.usda", {{"x", "m1", "d1"}, {"y", "m2", "d2"}, {"x", "m3", "d3"}});
    EXPECT_EQ(capture.messages(),
              std::vector<std::string>{"USD composition diagnostics reported for `s.usda`: total=3\n  - x=2\n  - y=1"});
}

}  // namespace
