/*
 * Ties a uniquely named directory below the system's temporary one to an object's lifetime.
 */
#pragma once

// A fresh directory for one test, removed with its contents at the end.

#include <stdlib.h>

#include <filesystem>
#include <string>

namespace vorrik_utils::testing {

class ScratchDirectory {
public:
    ScratchDirectory() {
        std::string pattern = (std::filesystem::temp_directory_path() / "rararerud-XXXXXX").string();
        // mkdtemp writes the unique suffix over the Xs in place, hence the mutable string.
        path_ = mkdtemp(pattern.data());
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        // The error_code overload reports a failed removal there instead of throwing from the
        // destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

}  // namespace vorrik_utils::testing
