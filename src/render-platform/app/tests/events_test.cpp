/*
 * Pins how long events live and how readers keep track of them. The first test runs whole app
 * frames with one sender and three readers that start in different frames. The second drives
 * Events and EventReader directly, where the cursor is a plain integer owned by the caller and
 * update() stands for the change of frame.
 */
#include <render_platform/app/app.hpp>

#include <gtest/gtest.h>

#include <vector>

namespace render_platform::app {
namespace {

struct Note {
    int value = 0;
};

struct Frame {
    int number = 0;
};

TEST(Events, EachReaderSeesEachEventOnceAndUnreadOnesGoAfterTwoFrames) {
    App app;
    app.add_event<Note>();
    app.init_resource<Frame>();
    std::vector<std::pair<int, int>> early;  // (frame, value), reading every frame
    std::vector<std::pair<int, int>> late;   // reading from frame 2 on
    std::vector<std::pair<int, int>> later;  // reading from frame 3 on
    // Counting in PreUpdate makes the number valid for the sender in Update and the readers in
    // Last of the same frame, starting at 1.
    app.add_systems(PreUpdate{}, system("count", [](ResMut<Frame> frame) { ++frame->number; }));
    app.add_systems(Update{}, system("send", [](Res<Frame> frame, EventWriter<Note> notes) {
                        if (frame->number == 1) {
                            notes.send(Note{10});
                            notes.send(Note{11});
                        }
                    }));
    // Each call builds a system with its own reading position. The output vector is captured by
    // reference and has to outlive the updates, while from is copied because the parameter is gone
    // once the lambda returns.
    const auto reader = [](std::vector<std::pair<int, int>>& out, int from) {
        return system("read", [&out, from](Res<Frame> frame, EventReader<Note> notes) {
                   for (const Note& note : notes.read()) out.emplace_back(frame->number, note.value);
               })
            .run_if([from](Res<Frame> frame) { return frame->number >= from; });
    };
    app.add_systems(Last{}, reader(early, 1), reader(late, 2), reader(later, 3));
    for (int i = 0; i < 5; ++i) app.update();

    EXPECT_EQ(early, (std::vector<std::pair<int, int>>{{1, 10}, {1, 11}}));
    // Events sent in frame 1 are still there in frame 2 but gone in frame 3. The early reader also
    // runs in frame 2 and must not get them again.
    EXPECT_EQ(late, (std::vector<std::pair<int, int>>{{2, 10}, {2, 11}}));
    EXPECT_TRUE(later.empty());
}

TEST(Events, ReaderCountsAndClearsUnreadEvents) {
    Events<Note> events;
    std::uint64_t cursor = 0;
    EventReader<Note> reader(events, cursor);
    events.send(Note{1});
    events.send(Note{2});
    events.send(Note{3});
    EXPECT_EQ(reader.len(), 3u);
    // Clearing moves the reader past notes 1 to 3 without handing them out, so the later read
    // starts at 4.
    reader.clear();
    EXPECT_TRUE(reader.is_empty());
    events.send(Note{4});
    // One update keeps note 4 readable, and the read has to join events from before and after it
    // in sending order.
    events.update();
    events.send(Note{5});
    std::vector<int> values;
    for (const Note& note : reader.read()) values.push_back(note.value);
    EXPECT_EQ(values, (std::vector<int>{4, 5}));
    events.update();
    events.update();
    EXPECT_TRUE(reader.is_empty());
}

}  // namespace
}  // namespace render_platform::app
