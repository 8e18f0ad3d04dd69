/*
 * Feeds a `ButtonQueue` the presses, releases and motion of one slow poll and checks what each
 * frame after it shows. `frames_after` plays the window's part: it pushes the events, then
 * delivers frame by frame until the queue holds nothing more. The table test compares those frames
 * with the expected ones field by field.
 */
#include "render_platform/window/button_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace render_platform::window {
namespace {

using Cursor = ButtonQueue::Cursor;

const MouseButton kLeft = MouseButton::of(MouseButton::Kind::Left);

// What one poll brought: a press or release at the cursor of the time, or a
// motion.
struct Event {
    enum class Kind { Press, Release, Move } kind;
    std::array<double, 2> at;
};

// What a frame showed the GUI.
struct Frame {
    bool down = false;
    std::array<double, 2> cursor{};
    // Whether the queue still held something after this frame's delivery, so that another frame
    // has to follow.
    bool holds = false;
    friend bool operator==(const Frame&, const Frame&) = default;
};

// Polls `events` in one slow frame, then draws frames with no more input
// until none waits, as the window does.
std::vector<Frame> frames_after(const std::vector<Event>& events) {
    ButtonQueue queue;
    MouseInput buttons;
    Cursor cursor = std::array<double, 2>{0.0, 0.0};
    std::vector<Frame> frames;
    bool first = true;
    // `first` forces one frame even when nothing was queued: motion alone still has to show its
    // last position.
    while (first || queue.holds()) {
        buttons.clear_just();
        if (first) {
            for (const Event& event : events) {
                cursor = event.at;
                // Motion is not queued, it just moves `cursor`; a press or release takes along the
                // position it came at.
                if (event.kind != Event::Kind::Move) queue.push(kLeft, event.kind == Event::Kind::Press, cursor);
            }
        }
        first = false;
        // `cursor` goes in at its last position and may come back changed: after a press at a and
        // motion to b, frame 0 has to show a and frame 1 b, though no later pass assigns `cursor`
        // here.
        queue.deliver(buttons, cursor);
        frames.push_back({ButtonQueue::shown_down(buttons, kLeft), *cursor, queue.holds()});
        // A queue that does not drain ends here after nine frames, so the count check fails
        // instead of the test hanging.
        if (frames.size() > 8) break;
    }
    return frames;
}

struct Case {
    std::string name;
    std::vector<Event> events;
    std::vector<Frame> frames;
};

TEST(ButtonQueue, AFrameSeesTheCursorWhereItsChangeCameAndTheMotionAfterItInTheNext) {
    using K = Event::Kind;
    const std::array<double, 2> a{80, 391};
    const std::array<double, 2> b{1225, 48};
    const std::array<double, 2> c{600, 200};
    const std::vector<Case> cases{
        {"a press and a drag away from it", {{K::Press, a}, {K::Move, c}, {K::Move, b}}, {{true, a, true}, {true, b, false}}},
        {"a press with no motion after it", {{K::Move, c}, {K::Press, a}}, {{true, a, false}}},
        {"a release and a move away from it", {{K::Press, c}, {K::Move, b}, {K::Release, b}, {K::Move, a}},
         {{true, c, true}, {false, b, true}, {false, a, false}}},
        {"a click and a move away from it", {{K::Press, a}, {K::Release, a}, {K::Move, b}},
         {{true, a, true}, {false, a, true}, {false, b, false}}},
        {"motion alone", {{K::Move, a}, {K::Move, b}}, {{false, b, false}}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const std::vector<Frame> frames = frames_after(each.events);
        EXPECT_EQ(frames.size(), each.frames.size());
        // Bounded by the shorter list, since a wrong count above does not stop the test.
        for (std::size_t i = 0; i < std::min(frames.size(), each.frames.size()); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i));
            EXPECT_EQ(frames[i].down, each.frames[i].down);
            EXPECT_EQ(frames[i].cursor, each.frames[i].cursor);
            EXPECT_EQ(frames[i].holds, each.frames[i].holds);
        }
    }
}

}  // namespace
}  // namespace render_platform::window
