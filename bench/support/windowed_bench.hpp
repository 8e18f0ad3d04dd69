#pragma once

// What a benchmark of a window runs in: the frame count of "--frames F"
// (120 without it), an X server of its own, and the desktop identity
// written into a directory of the run's own.

#include <test_support/environment_variable.hpp>
#include <test_support/scratch_directory.hpp>
#include <test_support/x11/xvfb.hpp>

#include <cstdlib>
#include <cstring>

namespace bench {

struct WindowedBench {
    int frames = 120;
    test_support::x11::XvfbDisplay display;
    vorrik_utils::testing::ScratchDirectory data_home;
    test_support::ScopedEnvironmentVariable redirect{"XDG_DATA_HOME", data_home.path().string()};

    WindowedBench(int argc, char** argv) {
        for (int i = 1; i < argc; ++i)
            if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::atoi(argv[++i]);
    }
};

}  // namespace bench
