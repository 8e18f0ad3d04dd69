/*
 * Fetches remote assets over HTTP into a per-user cache on disk and hands back local paths.
 * fetch_remote_asset looks for a verified entry, takes a lock file for that entry, looks again and
 * only then downloads. The body streams through write_body into a temporary file while its digest
 * is computed, and the finished file is renamed into place before its record is written.
 * resolve_asset_path turns failures into an empty result, and prefetch_assets runs it for many
 * URLs on a few threads.
 */
#include "usd2tsd/remote.hpp"

#include "remote_cache.hpp"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <vorrik_log/log.hpp>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace usd2tsd::remote {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTarget = "usd2tsd::remote";

/// A descriptor closed on scope exit; closing a lock file releases its lock.
struct Fd {
    // A negative value means nothing is held, and the destructor then does nothing. Failed open
    // calls can therefore be wrapped first and checked afterwards.
    int fd = -1;
    Fd() = default;
    explicit Fd(int value) : fd(value) {}
    // Two copies would close the same number twice, and the second close could hit a descriptor
    // opened elsewhere in the meantime.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

[[noreturn]] void fail_errno(const std::string& what) {
    throw RemoteError(fmt::format("{}: {}", what, std::strerror(errno)));
}

// The path must exist, so callers use it after an entry has been verified or renamed into place.
fs::path canonical_or_throw(const fs::path& path) {
    std::error_code error;
    fs::path out = fs::canonical(path, error);
    if (error) throw RemoteError(fmt::format("failed to canonicalize {}: {}", path.string(), error.message()));
    return out;
}

// Used for error text only, so a URL that does not parse is returned whole instead of raising a
// second error.
std::string host_of(std::string_view url) {
    CURLU* parsed = curl_url();
    std::string host(url);
    char* part = nullptr;
    if (parsed && curl_url_set(parsed, CURLUPART_URL, std::string(url).c_str(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

/// Where a download streams: the temporary file, its digest and its size.
struct Sink {
    int fd;
    Sha256 sha;
    std::uint64_t bytes = 0;
    std::uint64_t max_bytes;
    // Together with write_errno this records why write_body stopped. curl itself reports just a
    // generic write error, so download reads the reason from here.
    bool too_large = false;
    int write_errno = 0;
};

// The curl write callback. Returning anything other than the full byte count makes curl abort the
// transfer.
std::size_t write_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& sink = *static_cast<Sink*>(user);
    const std::size_t total = size * count;
    // Tested before writing, so the file never grows past the limit even when the server announced
    // no length.
    if (sink.bytes + total > sink.max_bytes) {
        sink.too_large = true;
        return 0;
    }
    // write may accept part of the data, or be interrupted by a signal, so it is repeated until
    // the whole chunk is stored.
    for (std::size_t done = 0; done < total;) {
        const ssize_t written = ::write(sink.fd, data + done, total - done);
        if (written < 0) {
            if (errno == EINTR) continue;
            sink.write_errno = errno;
            return 0;
        }
        done += static_cast<std::size_t>(written);
    }
    // Hashed after the chunk is fully written, which keeps digest, byte count and file contents in
    // step.
    sink.sha.update(data, total);
    sink.bytes += total;
    return total;
}

/// GET `url` into `sink`; throws with what went wrong.
void download(std::string_view url, Sink& sink, const RemoteOptions& options) {
    static std::once_flag init;
    // Global setup must run once, and prefetch_assets can bring several threads here at the same
    // time.
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw RemoteError("failed to start the HTTP client");
    char message[CURL_ERROR_SIZE] = {};
    // A string_view need not end in a null byte, which curl requires, hence the copy.
    const std::string text(url);
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, text.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects get the same restriction, so a server cannot send the client on to a file or
    // another kind of URL.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, options.max_redirects);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connect_timeout.count()));
    // Together with the next option this gives up on a stalled transfer: one that stays below the
    // limit in bytes per second for the given time.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_limit);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.low_speed_time.count()));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.total_timeout.count()));
    // Lets curl refuse a response whose announced length is too big. The count in write_body
    // covers lengths not known in advance.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.max_bytes));
    // Makes curl fail on statuses of 400 and above, so the body of an error page is not stored as
    // an asset.
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps curl from using signals for timeouts, which does not work well with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    const CURLcode code = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    const std::string reason = message[0] ? message : curl_easy_strerror(code);
    // The sink's own findings come before the curl code, since both would otherwise show up as an
    // unspecific write failure.
    if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
        throw RemoteError(fmt::format("response from {} exceeds the size limit of {} bytes", url, options.max_bytes));
    if (sink.write_errno != 0)
        throw RemoteError(fmt::format("failed to write the download of {}: {}", url, std::strerror(sink.write_errno)));
    switch (code) {
    case CURLE_OK:
    // Leaves the switch so that the status check below can report the HTTP number.
    case CURLE_HTTP_RETURNED_ERROR:
        break;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
        throw RemoteError(fmt::format("could not reach {} (offline?): {}", host_of(url), reason));
    case CURLE_OPERATION_TIMEDOUT:
        throw RemoteError(fmt::format("timed out: {}", reason));
    default:
        throw RemoteError(reason);
    }
    // Also rejects statuses curl accepts as success, such as a 304 or a 3xx without a redirect
    // target.
    if (status < 200 || status > 299) throw RemoteError(fmt::format("HTTP status {} from {}", status, url));
}

/// Downloads into a fresh private temporary file and renames it into place.
fs::path download_entry(std::string_view url, const fs::path& entry, const std::string& name,
                        const RemoteOptions& options) {
    vorrik_log::info(kTarget, "Downloading remote USD asset: {}", url);
    // Process id plus counter keeps names apart between processes and threads. The file sits
    // beside the entry, so the rename stays within one file system and replaces the entry in a
    // single step.
    const fs::path partial = entry.parent_path() / fmt::format("{}.part-{}-{}", name, ::getpid(), PARTIAL_FILE_SEQUENCE++);
    Sink sink{.fd = -1, .max_bytes = options.max_bytes};
    {
        // O_EXCL insists on creating the file, so an existing file or link of that name is an
        // error and is never written to.
        Fd file(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (file.fd < 0) fail_errno(fmt::format("failed to create {}", partial.string()));
        sink.fd = file.fd;
        try {
            download(url, sink, options);
            // Data reaches the disk before the rename, so a crash should not leave the final name
            // on a half-written file.
            if (::fsync(file.fd) != 0) fail_errno(fmt::format("failed to sync {}", partial.string()));
        } catch (...) {
            ::unlink(partial.c_str());
            throw;
        }
    }
    const std::string digest = sink.sha.hex();
    if (::rename(partial.c_str(), entry.c_str()) != 0) {
        // Saved first because unlink and the verification below may overwrite errno.
        const int error = errno;
        ::unlink(partial.c_str());
        if (verified_entry(entry)) {
            const fs::path path = canonical_or_throw(entry);
            vorrik_log::info(kTarget, "Using concurrently cached remote USD asset: {}", path.string());
            return path;
        }
        throw RemoteError(fmt::format("failed to rename {} to {}: {}", partial.string(), entry.string(),
                                      std::strerror(error)));
    }
    // The record comes after the entry. If the process stops between the two, verified_entry finds
    // no matching record and the next call downloads again.
    write_record(entry, digest, sink.bytes);
    const fs::path path = canonical_or_throw(entry);
    vorrik_log::info(kTarget, "Downloaded remote USD asset: {} -> {} ({} bytes)", url, path.string(), sink.bytes);
    return path;
}

}  // namespace

fs::path fetch_remote_asset(std::string_view url, const RemoteOptions& options) {
    if (!is_remote_url(url)) throw RemoteError(fmt::format("not a remote URL: {}", url));
    const fs::path dir = cache_dir(options);
    const std::string name = cache_file_name(url);
    const fs::path entry = dir / name;
    ensure_private_cache(dir);
    // A first look without the lock, so a cached asset does not wait behind another process.
    if (verified_entry(entry)) {
        const fs::path path = canonical_or_throw(entry);
        vorrik_log::info(kTarget, "Using cached remote USD asset: {}", path.string());
        return path;
    }
    const fs::path lock_path = dir / fmt::format("{}.lock", name);
    // One lock per entry, held until this function returns and so through the whole download.
    // Downloads of other URLs are not blocked.
    Fd lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (lock.fd < 0) fail_errno(fmt::format("failed to open lock file {}", lock_path.string()));
    struct stat info {};
    if (::fstat(lock.fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid())
        throw RemoteError(fmt::format("remote USD asset cache {} is not private to this user", dir.string()));
    // Each call opens the lock file anew, and flock belongs to that open file, so this excludes
    // other threads of this process as well as other processes.
    while (::flock(lock.fd, LOCK_EX) != 0)
        if (errno != EINTR) fail_errno(fmt::format("failed to lock {}", lock_path.string()));
    ensure_private_cache(dir);
    // Another holder may have finished the same download while this call waited.
    if (verified_entry(entry)) {
        const fs::path path = canonical_or_throw(entry);
        vorrik_log::info(kTarget, "Using cached remote USD asset: {}", path.string());
        return path;
    }
    // Whatever sits there unverified (a planted link, a tampered or cut file) goes.
    remove_entry(entry);
    return download_entry(url, entry, name, options);
}

// Trades exceptions for a warning and nullopt, so one asset that cannot be fetched need not stop
// the caller.
std::optional<fs::path> resolve_asset_path(std::string_view url, const RemoteOptions& options) {
    try {
        return fetch_remote_asset(url, options);
    } catch (const std::exception& error) {
        vorrik_log::warn(kTarget, "Failed to download remote USD asset {}: {}", url, error.what());
        return std::nullopt;
    }
}

// Maps each URL to its local path, or to nullopt when the download failed. The set removes
// duplicates, so no URL is queued twice.
std::map<std::string, std::optional<fs::path>> prefetch_assets(std::set<std::string> urls,
                                                              const RemoteOptions& options) {
    std::map<std::string, std::optional<fs::path>> out;
    std::mutex guard;
    std::deque<std::string> queue(urls.begin(), urls.end());
    // Each worker takes URLs from the queue until it is empty.
    const auto work = [&] {
        while (true) {
            std::string url;
            {
                // The mutex covers just the queue access and is released before the download, or
                // the workers would run one after another.
                std::lock_guard lock(guard);
                if (queue.empty()) return;
                url = std::move(queue.front());
                queue.pop_front();
            }
            try {
                auto path = resolve_asset_path(url, options);
                std::lock_guard lock(guard);
                out.emplace(url, std::move(path));
            } catch (...) {
                // An exception leaving a thread function would end the program. The URL concerned
                // is then absent from the map.
                vorrik_log::warn(kTarget, "Remote USD asset download worker panicked");
            }
        }
    };
    std::vector<std::thread> workers;
    // At least one worker is wanted and never more than there are URLs: a limit of 0 with 5 URLs
    // gives 1, a limit of 8 with 3 gives 3. An empty set gives 0.
    const std::size_t wanted = std::min(std::max<std::size_t>(options.max_concurrent, 1), urls.size());
    for (std::size_t i = 0; i < wanted; ++i) {
        try {
            workers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the started workers drain the queue; with none, the calling thread does
        }
    }
    if (workers.empty()) work();
    // The workers use guard, queue and out by reference, so all must finish before these locals go
    // away.
    for (auto& worker : workers) worker.join();
    return out;
}

}  // namespace usd2tsd::remote
