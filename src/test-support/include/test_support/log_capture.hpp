#pragma once

#include <vorrik_log/testing/log_capture.hpp>

namespace rararerud_hl::testing {

using vorrik_log::testing::LogCapture;

}  // namespace rararerud_hl::testing
