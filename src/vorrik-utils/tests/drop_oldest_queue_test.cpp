#include <vorrik_utils/drop_oldest_queue.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorrik_utils {
namespace {

// A swapping push leaves in its argument the value it displaced from a full
// queue (whose storage the caller reuses), or the claimed cell's leftover.
TEST(DropOldestQueueTest, SwappingPushHandsBackTheDisplacedValue) {
    struct Case {
        std::size_t capacity;
        std::vector<std::string> handed_back;  // after each of "a", "b", "c", "d"
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {1, {"", "a", "b", "c"}, {"d"}},
        {2, {"", "", "a", "b"}, {"c", "d"}},
        {4, {"", "", "", ""}, {"a", "b", "c", "d"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        DropOldestQueue<std::string> queue(c.capacity);
        std::vector<std::string> handed_back;
        for (const char* text : {"a", "b", "c", "d"}) {
            std::string value = text;
            queue.push_swap(value);
            handed_back.push_back(value);
        }
        EXPECT_EQ(handed_back, c.handed_back);
        std::vector<std::string> kept;
        while (std::optional<std::string> value = queue.pop()) kept.push_back(*value);
        EXPECT_EQ(kept, c.kept);
    }
}

}  // namespace
}  // namespace vorrik_utils
