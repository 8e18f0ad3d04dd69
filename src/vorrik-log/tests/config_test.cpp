/*
 * Checks how a FilterConfig is read from text and from the environment variable. The text tests
 * capture stderr around each parse, because a bad setting is reported there as a notice and yields
 * an empty configuration instead of an exception. The environment test sets the variable through a
 * scoped helper, so its rows do not affect one another.
 */
#include <vorrik_log/config.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vorrik_log::config {
namespace {

// Reduces a configuration to its targets in order, with "*" for a directive that has none, so
// `info,a::b=trace` becomes {"*", "a::b"}.
std::vector<std::string> targets(const FilterConfig& config) {
    std::vector<std::string> out;
    for (const auto& d : config.directives) out.push_back(d.target.value_or("*"));
    return out;
}

TEST(FilterConfig, ReadsDirectivesSeparatedByCommas) {
    struct Case {
        std::string_view text;
        std::vector<std::string> targets;
    };
    const Case cases[] = {
        {"", {}},
        {"a=debug", {"a"}},
        {"a=debug,,b=warn", {"a", "b"}},  // empty piece skipped
        {",a=debug,", {"a"}},
        {"info,a::b=trace", {"*", "a::b"}},
        {"a[{x,y}]=debug,b=warn", {"a", "b"}},  // the comma of a field filter stays inside it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ::testing::internal::CaptureStderr();
        const FilterConfig config = FilterConfig::from_text(c.text);
        // Skipped empty pieces must stay silent too, so the captured text has to be exactly empty.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(targets(config), c.targets);
    }
    // The targets above do not show whether the text inside the braces survived, so the two field
    // names are checked separately.
    const auto fields = FilterConfig::from_text("a[{x,y}]=debug").directives.at(0).fields;
    EXPECT_EQ(fields, (std::vector<std::string>{"x", "y"}));
}

TEST(FilterConfig, UnreadableTailDropsEveryDirectiveWithOneNotice) {
    struct Case {
        std::string_view text;
        std::string_view notice;
    };
    const Case cases[] = {
        // The invalid first piece is joined with the valid one; the joined text fails too.
        {"bogus!,info",
         "vorrik-log ignored invalid RARARERUD_LOG directives: invalid directive \"bogus!,info\": unknown level "
         "\"bogus!,info\" (expected trace, debug, info, warn or error)\n"},
        {"a=debug,b=loud",
         "vorrik-log ignored invalid RARARERUD_LOG directives: invalid directive \"b=loud\": unknown level \"loud\" "
         "(expected trace, debug, info, warn or error)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ::testing::internal::CaptureStderr();
        const FilterConfig config = FilterConfig::from_text(c.text);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.notice);
        // One bad piece costs the valid ones as well: in the second row `a=debug` is dropped
        // although the notice quotes only `b=loud`.
        EXPECT_TRUE(config.directives.empty());
    }
}

// Sets the log-filter variable for one scope and restores it after.
class ScopedVariable {
public:
    explicit ScopedVariable(const char* value) {
        // The value is copied into a string at once, since the pointer from getenv may become
        // invalid when the variable is changed below.
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        if (previous_)
            setenv(name, previous_->c_str(), 1);
        else
            unsetenv(name);
    }

private:
    static constexpr const char* name = "RARARERUD_LOG";
    std::optional<std::string> previous_;
};

TEST(FilterConfig, FromEnvironmentTakesOnlyTextValues) {
    struct Case {
        const char* value;
        std::size_t directives;
    };
    // A null value means the variable is unset. The last row holds a byte that is not valid UTF-8,
    // and it voids the whole value, including the well-formed `a=debug` in front of it.
    const Case cases[] = {{nullptr, 0}, {"", 0}, {"a=debug,warn", 2}, {"a=debug,\xff", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
        // Lives for one row, so the variable is back to its earlier state before the next row sets
        // it.
        const ScopedVariable variable(c.value);
        EXPECT_EQ(FilterConfig::from_environment().directives.size(), c.directives);
    }
}

}  // namespace
}  // namespace vorrik_log::config
