/*
 * Keeps two ordered label lists, one for startup and one for the main sequence, and inserts new
 * labels next to an existing one. An anchor absent from the list being edited causes a panic.
 */
#include <render_platform/app/main_schedule.hpp>

#include <algorithm>

namespace render_platform::app {

namespace {

std::vector<ScheduleLabel>::iterator find_label(std::vector<ScheduleLabel>& labels, const ScheduleLabel& label) {
    const auto found = std::find(labels.begin(), labels.end(), label);
    if (found == labels.end()) vorrik_utils::panic("expected {} to exist in the main schedule order", label.name());
    return found;
}

}  // namespace

MainScheduleOrder::MainScheduleOrder()
    : startup_labels_{PreStartup{}, Startup{}, PostStartup{}},
      labels_{First{}, PreUpdate{}, Update{}, PostUpdate{}, Last{}, Render{}} {}

// Inserting A and then B after Update gives Update, B, A, PostUpdate: the latest insertion sits
// closest to the anchor. Labels already present are not detected.
void MainScheduleOrder::insert_after(const ScheduleLabel& after, const ScheduleLabel& label) {
    labels_.insert(find_label(labels_, after) + 1, label);
}

void MainScheduleOrder::insert_before(const ScheduleLabel& before, const ScheduleLabel& label) {
    labels_.insert(find_label(labels_, before), label);
}

void MainScheduleOrder::insert_startup_after(const ScheduleLabel& after, const ScheduleLabel& label) {
    startup_labels_.insert(find_label(startup_labels_, after) + 1, label);
}

}  // namespace render_platform::app
