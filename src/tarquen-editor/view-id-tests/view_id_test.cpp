// In a process of its own: the first id of the process is 1 only when no
// other test allocated one before.

#include "test_support/editor/test_views.hpp"

#include <tarquen_editor/layout.hpp>
#include <tarquen_editor/view/identity.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace tarquen_editor {
namespace {

using view::ViewId;

// One test on purpose: the counter belongs to the process, so each exact number relies on the ids
// taken before it. The direct call takes 1, the unused builder 2, the two leaves 3 and 4.
TEST(ViewId, CountsFromOneAcrossTypesAndLayoutsAndStaysUniqueAcrossThreads) {
    EXPECT_EQ(ViewId::next(), ViewId(1));
    // Builders take their id when made, built or not.
    const auto unused = layout::builder<testing::TableView<3>>();
    EXPECT_EQ(unused.id(), ViewId(2));
    const layout::ViewerLayout viewport = layout::new_view<testing::TableView<0>>();
    const layout::ViewerLayout log = layout::new_view<testing::TableView<1>>();
    // The container takes no id, only the leaf inside it, which gets 5.
    const layout::ViewerLayout tabs = layout::ViewerLayout::tabs({layout::new_view<testing::TableView<0>>()});
    EXPECT_EQ(viewport.root->declaration()->id, ViewId(3));
    EXPECT_EQ(log.root->declaration()->id, ViewId(4));
    const auto& children = std::get<layout::ViewerLayoutKind::Tabs>(tabs.root->node).children;
    EXPECT_EQ(children.front().root->declaration()->id, ViewId(5));
    EXPECT_EQ(fmt::format("{}", ViewId(5)), "5");

    constexpr int kThreads = 16;
    constexpr int kEach = 2000;
    std::vector<std::vector<std::uint64_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop changes it while threads run. Each thread
        // appends to its own vector, and `taken` is never resized, so no lock is needed.
        threads.emplace_back([&taken, t] {
            for (int i = 0; i < kEach; ++i) taken[t].push_back(ViewId::next().value());
        });
    }
    // All threads must have ended before their vectors are read.
    for (std::thread& thread : threads) thread.join();
    std::vector<std::uint64_t> all;
    for (const auto& ids : taken) {
        EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end())) << "each thread sees its ids increase";
        all.insert(all.end(), ids.begin(), ids.end());
    }
    std::sort(all.begin(), all.end());
    ASSERT_EQ(all.size(), static_cast<std::size_t>(kThreads * kEach));
    // Finds equal neighbours only, hence the sort before it.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no id handed out twice";
    EXPECT_EQ(all.front(), 6U);
    // 16 * 2000 = 32000 different ids from 6 to 32005 leave no room for a gap.
    EXPECT_EQ(all.back(), 5U + kThreads * kEach) << "no id skipped";
}

}  // namespace
}  // namespace tarquen_editor
