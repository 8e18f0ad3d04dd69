/*
 * Checks the directive grammar and how a Filter chooses among directives. Parsing turns a text
 * such as `a::b[{x,y}]=trace` into target, field names and level, or throws a ParseError that
 * quotes the text and gives the reason. The Filter tests feed parsed directives in order and ask
 * about single events: among the directives that match, the most specific decides alone, even when
 * a broader one would let the event through.
 */
#include <vorrik_log/facade/directive.hpp>
#include <vorrik_log/facade/filter.hpp>

#include "support.hpp"

#include <gtest/gtest.h>

namespace vorrik_log::facade {
namespace {

using testing::TestEvent;

TEST(Directive, ParsesEveryForm) {
    struct Case {
        std::string_view text;
        std::optional<std::string> target;
        std::vector<std::string> fields;
        Level level;
    };
    const Case cases[] = {
        {"info", std::nullopt, {}, Level::info},
        {"TRACE", std::nullopt, {}, Level::trace},
        {"vulkan=error", "vulkan", {}, Level::error},
        {"event_loop::source=Debug", "event_loop::source", {}, Level::debug},
        {"my-lib.io=warn", "my-lib.io", {}, Level::warn},
        {"a::b[{y,x,y}]=trace", "a::b", {"x", "y"}, Level::trace},
    };
    // The rows also pin the normal form: level words are accepted in any of the cases shown, and
    // field names come out sorted without duplicates, so `{y,x,y}` gives {"x", "y"}.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Directive d = parse_directive(c.text);
        EXPECT_EQ(d.target, c.target);
        EXPECT_EQ(d.fields, c.fields);
        EXPECT_EQ(d.level, c.level);
    }
}

TEST(Directive, RejectsMalformedTextWithReason) {
    struct Case {
        std::string_view text;
        std::string_view message;
    };
    // A text without `=` is taken as a level, so `loud` fails as one, while `=info` fails for its
    // empty target. A single colon or a trailing `::` makes a target invalid.
    const Case cases[] = {
        {"", R"(invalid directive "": empty directive)"},
        {"loud", R"(invalid directive "loud": unknown level "loud" (expected trace, debug, info, warn or error))"},
        {"a=", R"(invalid directive "a=": unknown level "" (expected trace, debug, info, warn or error))"},
        {"=info", R"(invalid directive "=info": invalid target "")"},
        {"a:b=info", R"(invalid directive "a:b=info": invalid target "a:b")"},
        {"a::=info", R"(invalid directive "a::=info": invalid target "a::")"},
        {"a[{x=info", R"(invalid directive "a[{x=info": field filter must end with "}]")"},
        {"a[{x,}]=info", R"(invalid directive "a[{x,}]=info": invalid field name "")"},
        {"a b=info", R"(invalid directive "a b=info": invalid target "a b")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            parse_directive(c.text);
            // Reached only if the parser accepted the text, because a throw skips it.
            ADD_FAILURE() << "parsed";
        } catch (const ParseError& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

// Adds the directives in the order given, which matters when two of them share a scope.
Filter filter_of(std::initializer_list<std::string_view> directives) {
    Filter filter;
    for (auto text : directives) filter.add_directive(parse_directive(text));
    return filter;
}

TEST(Filter, MostSpecificTargetDecides) {
    const Filter filter = filter_of({"info", "a=warn", "a::b=trace", "ab=error"});
    struct Case {
        std::string_view target;
        Level level;
        bool enabled;
    };
    // A target matches by whole `::` segments, not by characters. `a::b::c` falls under `a::b` and
    // passes at trace, but `a::bc` falls back to `a=warn`, so info is refused. Likewise `abc`
    // matches neither `a` nor `ab` and is left to the bare `info`.
    const Case cases[] = {
        {"other", Level::info, true},   {"other", Level::debug, false}, {"a", Level::info, false},
        {"a", Level::warn, true},       {"a::c", Level::info, false},   {"a::b", Level::trace, true},
        {"a::b::c", Level::trace, true}, {"a::bc", Level::info, false}, {"ab", Level::warn, false},
        {"abc", Level::info, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.target << " " << level_text(c.level));
        const TestEvent e(c.level, c.target);
        EXPECT_EQ(filter.enabled(e.event()), c.enabled);
    }
}

TEST(Filter, LaterDirectiveOfSameScopeReplacesEarlier) {
    const Filter filter = filter_of({"info", "a=trace", "a=error", "error", "a[{x}]=debug"});
    // Five directives leave three scopes: the bare level, now error; `a`, now error; and `a` with
    // field x at debug. The field filter makes a scope of its own and does not replace `a`.
    ASSERT_EQ(filter.directives().size(), 3u);
    const TestEvent plain(Level::warn, "other");
    EXPECT_FALSE(filter.enabled(plain.event()));
    const TestEvent in_a(Level::warn, "a");
    EXPECT_FALSE(filter.enabled(in_a.event()));
    // The lowest level any remaining directive lets through; the replaced `a=trace` no longer
    // counts.
    EXPECT_EQ(filter.min_level(), Level::debug);
}

TEST(Filter, FieldFilterAppliesOnlyToEventsCarryingTheFields) {
    const Filter filter = filter_of({"a=warn", "a[{message}]=debug", "a[{message,x}]=error"});
    const TestEvent e(Level::debug, "a");  // carries only "message"
    // The debug event lacks x, so the third directive does not apply and `a[{message}]=debug` wins
    // over the plain `a=warn`.
    EXPECT_TRUE(filter.enabled(e.event()));
    const Field with_x[] = {{"message", "m"}, {"x", 1}};
    const Metadata metadata{Level::warn, "a", "event", std::nullopt, std::nullopt, std::nullopt};
    // With both fields present the directive naming two fields is the most specific. Its error
    // level refuses a warning that the other two would accept.
    EXPECT_FALSE(filter.enabled(Event{metadata, with_x}));
}

TEST(Filter, NoMatchingDirectiveDisables) {
    const Filter filter = filter_of({"a=trace"});
    const TestEvent e(Level::error, "b");
    EXPECT_FALSE(filter.enabled(e.event()));
    // A filter without directives has no level to report, which differs from reporting some
    // strictest level.
    EXPECT_FALSE(Filter().min_level().has_value());
}

}  // namespace
}  // namespace vorrik_log::facade
