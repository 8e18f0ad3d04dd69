/*
 * Checks that CycleIncludeChecker keeps a stack of the paths being read: enter normalises a path,
 * throws CycleIncludeErr if it is on the stack already, and otherwise hands out a guard whose end
 * takes the entry off again. The tests keep their guards in named variables, as a discarded guard
 * would end at once.
 */
#include <common_compiler/include_guard.hpp>

#include <gtest/gtest.h>

#include <optional>

namespace common_compiler {
namespace {

std::string cycle_text(CycleIncludeChecker& checker, const std::filesystem::path& path) {
    try {
        // A successful enter is undone when the guard leaves the try block, so a probe doesn't
        // change the stack.
        auto guard = checker.enter(path);
    } catch (const CycleIncludeErr& e) {
        return e.what();
    }
    return "no cycle";
}

TEST(CycleIncludeChecker, ReportsTheChainFromTheEarliestOccurrence) {
    CycleIncludeChecker checker;
    auto a = checker.enter("a.xml");
    auto b = checker.enter("dir/./b.xml");
    EXPECT_EQ(cycle_text(checker, "a.xml"), "Cycle include detected:\na.xml\n -> dir/b.xml\n -> a.xml");
    // The failed enter left the stack as it was.
    EXPECT_EQ(checker.stack(), (std::vector<std::filesystem::path>{"a.xml", "dir/b.xml"}));
}

TEST(CycleIncludeChecker, SelfIncludeNamesThePathTwice) {
    CycleIncludeChecker checker;
    auto a = checker.enter("dir/sub/../a.xml");
    EXPECT_EQ(cycle_text(checker, "dir/./a.xml"), "Cycle include detected:\ndir/a.xml\n -> dir/a.xml");
    const LoadError error(LoadError::CycleInclude{CycleIncludeErr("x")});
    EXPECT_EQ(error.debug(), "CycleInclude(CycleIncludeErr(\"x\"))");
}

TEST(CycleIncludeChecker, DiamondIsNoCycleAndGuardsEmptyTheStack) {
    CycleIncludeChecker checker;
    {
        auto root = checker.enter("root.xml");
        { auto left = checker.enter("common.xml"); }
        { auto right = checker.enter("common.xml"); }
        // Relative and absolute names of one file are distinct entries.
        auto absolute = checker.enter("/work/root.xml");
        // Only root.xml and /work/root.xml remain; the first common.xml guard ended with its own
        // block, which lets the second enter pass.
        EXPECT_EQ(checker.stack().size(), 2u);
    }
    EXPECT_TRUE(checker.stack().empty());
}

}  // namespace
}  // namespace common_compiler
