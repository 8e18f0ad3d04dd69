#pragma once

// The frame. The first update runs the start-up labels once; every update
// then runs the labels of `MainScheduleOrder` in order:
//
//   PreStartup, Startup, PostStartup          (first frame only)
//   First, PreUpdate, Update, PostUpdate, Last, Render
//
// Plug-ins put labels of their own into the order (`insert_after`), as the
// simulator does with its two schedules right after `Update`. `Render` is the
// one extraction point of the renderer: it reads the world as the frame left
// it, so whatever a later step calls "extracted to the render world" is read
// there, in the same frame.

#include <render_platform/app/schedule.hpp>

#include <vorrik_utils/error.hpp>

#include <vector>

namespace render_platform::app {

struct PreStartup {};
struct Startup {};
struct PostStartup {};
struct First {};
struct PreUpdate {};
struct Update {};
struct PostUpdate {};
struct Last {};
struct Render {};

/// The labels of a frame (a resource).
class MainScheduleOrder {
public:
    MainScheduleOrder();

    const std::vector<ScheduleLabel>& startup_labels() const noexcept { return startup_labels_; }
    const std::vector<ScheduleLabel>& labels() const noexcept { return labels_; }

    /// Puts `label` right after `after`; a `vorrik_utils::Panic` naming
    /// `after` when it is not in the order.
    void insert_after(const ScheduleLabel& after, const ScheduleLabel& label);
    void insert_before(const ScheduleLabel& before, const ScheduleLabel& label);
    void insert_startup_after(const ScheduleLabel& after, const ScheduleLabel& label);

private:
    std::vector<ScheduleLabel> startup_labels_;
    std::vector<ScheduleLabel> labels_;
};

}  // namespace render_platform::app
