#pragma once

// Diffuse textures given as http or https URLs, downloaded into a cache
// that only the current user can write, one download per distinct URL.
// A failed download never fails a conversion: the texture is left out.

#include "vorrik_utils/error.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace usd2tsd::remote {

/// The limits of a download; tests shorten them.
struct RemoteOptions {
    /// Where "tarquen-usd-{uid}" goes; empty means the system temporary directory.
    std::filesystem::path temp_dir;
    std::chrono::milliseconds connect_timeout{10'000};
    /// A transfer slower than this many bytes per second for `low_speed_time` is aborted.
    long low_speed_limit = 1024;
    std::chrono::seconds low_speed_time{30};
    std::chrono::milliseconds total_timeout{300'000};
    std::uint64_t max_bytes = 536870912;
    long max_redirects = 5;
    /// Downloads at once; the rest wait for a free worker.
    std::size_t max_concurrent = 8;
};

class RemoteError : public vorrik_utils::Error {
public:
    using Error::Error;
};

/// Numbers the temporary files of this process.
inline std::atomic<std::uint64_t> PARTIAL_FILE_SEQUENCE{0};

/// Starts with "http://" or "https://", byte-wise.
bool is_remote_url(std::string_view url);
/// "{stem}_{first 16 hex digits of the URL's MD5}{extension or .bin}".
std::string cache_file_name(std::string_view url);
/// "{temp dir}/tarquen-usd-{uid}/remote_assets".
std::filesystem::path cache_dir(const RemoteOptions& options = {});
/// Creates the cache folders when missing and checks each is a directory
/// (not a link) of this user with no group or other bits; throws otherwise.
void ensure_private_cache(const std::filesystem::path& dir);

/// The canonical path of the downloaded or cached file; throws `RemoteError`.
std::filesystem::path fetch_remote_asset(std::string_view url, const RemoteOptions& options = {});
/// `fetch_remote_asset`, a warning and none on failure.
std::optional<std::filesystem::path> resolve_asset_path(std::string_view url, const RemoteOptions& options = {});
/// Every URL fetched, at most `max_concurrent` at once; none for a failed one.
std::map<std::string, std::optional<std::filesystem::path>> prefetch_assets(std::set<std::string> urls,
                                                                           const RemoteOptions& options = {});

}  // namespace usd2tsd::remote
