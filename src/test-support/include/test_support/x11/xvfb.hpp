#pragma once

// A virtual X server of the test process's own. Parallel test processes each
// start one, so they never share a pointer, a focus or synthetic input. The
// server picks a free display number itself (-displayfd); it is stopped by
// its process id, never by name, and ends with the test process when a
// signal ends that first.

#include <sys/types.h>

#include <optional>
#include <string>

namespace test_support::x11 {

class XvfbDisplay {
public:
    /// Starts `Xvfb` found on PATH with one 1920 x 1080 x 24 screen and sets DISPLAY;
    /// throws `std::runtime_error` naming the package when it is not installed.
    XvfbDisplay();
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    /// ":N"
    const std::string& name() const noexcept { return name_; }

    /// Starts the `openbox` window manager on this server, once, and waits
    /// until it manages the screen; throws `std::runtime_error` naming the
    /// package when it is not installed. Windows are then placed by the
    /// manager: read their position from the window system, not (0, 0).
    void start_window_manager();
    pid_t pid() const noexcept { return pid_; }

private:
    pid_t pid_ = -1;
    pid_t window_manager_ = -1;
    std::string name_;
    std::optional<std::string> previous_display_;
};

/// The one server of this test process, started on first use.
XvfbDisplay& process_display();

}  // namespace test_support::x11
