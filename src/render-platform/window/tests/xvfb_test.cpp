/*
 * Starts Xvfb servers and checks that each has its own display name, that DISPLAY follows the
 * innermost live one, that the process ends with its owner, and that a missing binary gives a
 * readable error.
 */
#include <test_support/x11/x11_session.hpp>
#include <test_support/x11/xvfb.hpp>

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <string>

namespace {

using test_support::x11::X11Session;
using test_support::x11::XvfbDisplay;

// The servers are our children, reaped when stopped: a stopped one is gone.
bool alive(pid_t pid) { return pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH); }

TEST(Xvfb, EachServerHasADisplayOfItsOwnAndStopsWithItsOwner) {
    pid_t first_pid = 0;
    pid_t second_pid = 0;
    {
        XvfbDisplay first;
        first_pid = first.pid();
        {
            XvfbDisplay second;
            EXPECT_NE(first.name(), second.name());
            EXPECT_EQ(std::string(getenv("DISPLAY")), second.name());
            X11Session session;
            const auto capture = session.capture_all();
            EXPECT_EQ(capture.width, 1920u);
            EXPECT_EQ(capture.height, 1080u);
            second_pid = second.pid();
            EXPECT_TRUE(alive(second_pid));
        }
        EXPECT_FALSE(alive(second_pid));
        // Destroying the inner server has to put DISPLAY back to the outer one, which is still
        // running.
        EXPECT_EQ(std::string(getenv("DISPLAY")), first.name());
        EXPECT_TRUE(alive(first_pid));
    }
    EXPECT_FALSE(alive(first_pid));
}

TEST(Xvfb, AMissingServerNamesThePackage) {
    // Copied into a string, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::string path = getenv("PATH");
    setenv("PATH", "/nonexistent", 1);
    try {
        XvfbDisplay display;
        // Records a failure without leaving the test, so PATH is still restored below.
        ADD_FAILURE() << "a server started without Xvfb on PATH";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Xvfb is not installed: install the Debian package xvfb");
    }
    setenv("PATH", path.c_str(), 1);
}

}  // namespace
