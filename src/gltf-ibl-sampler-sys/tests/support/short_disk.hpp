#pragma once

// A disk that fills up: while alive, every file write of the sampler fails
// once `bytes` bytes were written.

#include "gltf_ibl_sampler_sys/file_io.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>

namespace ibl_testing {

class ShortDisk {
public:
    explicit ShortDisk(std::size_t bytes) : previous_(IBLLib::writeBytes) {
        budget_ = bytes;
        IBLLib::writeBytes = &ShortDisk::write;
    }
    ~ShortDisk() { IBLLib::writeBytes = previous_; }
    ShortDisk(const ShortDisk&) = delete;
    ShortDisk& operator=(const ShortDisk&) = delete;

private:
    static ssize_t write(int fd, const void* data, std::size_t count) {
        if (budget_ == 0) {
            errno = ENOSPC;
            return -1;
        }
        const std::size_t allowed = std::min(count, budget_);
        budget_ -= allowed;
        return ::write(fd, data, allowed);
    }
    static inline std::size_t budget_ = 0;
    decltype(IBLLib::writeBytes) previous_;
};

}  // namespace ibl_testing
