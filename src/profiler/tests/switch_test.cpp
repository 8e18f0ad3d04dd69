/*
 * Checks the switch decision for unset, accepted, unknown and malformed values. Each case compares
 * both the flag and the complete list of output lines, so an extra or missing warning fails as
 * well. Nothing here reads the environment or prints.
 */
#include <tarquen_profiler/runtime_state.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tarquen_profiler::runtime_state::decide_switch;
using tarquen_profiler::runtime_state::SwitchDecision;

// Must match the message built in decide_switch character for character, since whole lines are
// compared.
std::string warning_for(const std::string& value) {
    return "Warning: Invalid TARQUEN_PROFILER value '" + value +
           "'. Expected: true/false, 1/0, yes/no, on/off. Profiler disabled by default.";
}

const std::string enabled_line = "Tarquen profiler initialized: enabled";
const std::string disabled_line = "Tarquen profiler initialized: disabled";

TEST(DecideSwitch, UnsetDisablesWithoutWarning) {
    const SwitchDecision decision = decide_switch(std::nullopt);
    EXPECT_FALSE(decision.enabled);
    EXPECT_EQ(decision.stderr_lines, std::vector<std::string>{disabled_line});
}

TEST(DecideSwitch, AcceptedWordsInAnyCase) {
    for (const char* word : {"1", "true", "yes", "on", "TRUE", "On", "YES", "tRuE"}) {
        SCOPED_TRACE(word);
        const SwitchDecision decision = decide_switch(std::string(word));
        EXPECT_TRUE(decision.enabled);
        EXPECT_EQ(decision.stderr_lines, std::vector<std::string>{enabled_line});
    }
    // These words disable the profiler on purpose, so the result line stands alone, unlike for
    // unknown words.
    for (const char* word : {"0", "false", "no", "off", "False", "OFF", "No"}) {
        SCOPED_TRACE(word);
        const SwitchDecision decision = decide_switch(std::string(word));
        EXPECT_FALSE(decision.enabled);
        EXPECT_EQ(decision.stderr_lines, std::vector<std::string>{disabled_line});
    }
}

TEST(DecideSwitch, OtherValuesWarnWithTheValueAsSet) {
    // Matching is exact apart from case: surrounding spaces are not trimmed, and "TRUE!" is quoted
    // back in its original capitals.
    for (const char* value : {" on", "on ", "enabled", "2", "", "TRUE!", "Ön"}) {
        SCOPED_TRACE(value);
        const SwitchDecision decision = decide_switch(std::string(value));
        EXPECT_FALSE(decision.enabled);
        // The order matters, warning first and result last. The extra parentheses keep the macro
        // from splitting its argument at the comma inside the braces.
        EXPECT_EQ(decision.stderr_lines, (std::vector<std::string>{warning_for(value), disabled_line}));
    }
}

TEST(DecideSwitch, InvalidUtf8DisablesSilently) {
    // None of these values is valid UTF-8, so they take the same path as an unset variable and are
    // not echoed.
    for (const std::string& value : {std::string("o\xff"), std::string("\xc3"), std::string("\xed\xa0\x80"),
                                    std::string("\xc0\xaf")}) {
        const SwitchDecision decision = decide_switch(value);
        EXPECT_FALSE(decision.enabled);
        EXPECT_EQ(decision.stderr_lines, std::vector<std::string>{disabled_line});
    }
}

}  // namespace
