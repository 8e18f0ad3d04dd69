#pragma once

// Root reads every directory whatever its mode. While a hold lives, the
// thread that made it checks file modes like any other user, so a test can
// make a directory unreadable with `permissions(none)` also as root.
// Capabilities are per thread: the code under test must run on this one.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace test_support {

class DirectoryPermissionsHold {
public:
    DirectoryPermissionsHold() {
        ::syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
            lowered[capability / 32].effective &= ~(1u << (capability % 32));
        ::syscall(SYS_capset, &header_, lowered);
    }
    ~DirectoryPermissionsHold() { ::syscall(SYS_capset, &header_, saved_); }
    DirectoryPermissionsHold(const DirectoryPermissionsHold&) = delete;
    DirectoryPermissionsHold& operator=(const DirectoryPermissionsHold&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};

}  // namespace test_support
