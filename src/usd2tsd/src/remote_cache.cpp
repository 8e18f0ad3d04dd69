/*
 * Keeps the on-disk side of the asset cache: naming entries, checking that the folders belong to
 * the user, and deciding whether a stored file may be reused. Beside each entry lies a record with
 * its SHA-256 digest and size. write_record creates it, and verified_entry reads it back and
 * hashes the entry again. An entry without a matching record counts as absent, so an interrupted
 * download leads to a new one.
 */
#include "remote_cache.hpp"

#include "usd2tsd/remote.hpp"
#include "vorrik_utils/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace usd2tsd::remote {

namespace fs = std::filesystem;

namespace {

// Writes two lower-case digits per byte, high half first, so 0xA7 becomes "a7".
std::string hex_of(const unsigned char* bytes, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

// Serves to derive file names from URLs; the contents of an asset are checked with SHA-256
// instead.
std::string md5_hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_md5(), nullptr) != 1)
        throw RemoteError("MD5 digest failed");
    return hex_of(digest.data(), size);
}

/// A descriptor closed on scope exit.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Accepts a regular file owned by the effective user. Callers pass the result of fstat, so the
// answer concerns the very file they opened.
bool ours(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == ::geteuid(); }

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
    if (!context_ || EVP_DigestInit_ex(context_.get(), EVP_sha256(), nullptr) != 1)
        throw RemoteError("SHA-256 digest failed");
}

void Sha256::update(const void* data, std::size_t size) {
    if (EVP_DigestUpdate(context_.get(), data, size) != 1) throw RemoteError("SHA-256 digest failed");
}

// Finishes the digest, so it is called once, after the last update.
std::string Sha256::hex() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context_.get(), digest.data(), &size) != 1) throw RemoteError("SHA-256 digest failed");
    return hex_of(digest.data(), size);
}

// The scheme is matched in lower case only.
bool is_remote_url(std::string_view url) {
    return (url.size() >= 7 && url.starts_with("http://")) || (url.size() >= 8 && url.starts_with("https://"));
}

// Builds stem, digest and extension. A URL ending in "/robot.usd?v=2" gives "robot_", 16 hex
// digits and ".usd". The digest covers the whole URL, so two that differ only in the query get
// separate files.
std::string cache_file_name(std::string_view url) {
    const std::string digest = md5_hex(url).substr(0, 16);
    std::string_view segment = url.substr(0, url.find_first_of("?#"));
    // Without a slash, rfind returns npos and adding 1 wraps to 0, which keeps the whole segment.
    segment = segment.substr(segment.rfind('/') + 1);
    std::string stem, extension = ".bin";
    // A last segment that is not UTF-8 is left out of the name, giving an empty stem and ".bin".
    if (vorrik_utils::is_utf8(segment)) {
        const fs::path name{std::string(segment)};
        stem = name.stem().string();
        if (name.has_extension()) extension = name.extension().string();
    }
    // Split at "/" above, so neither part can leave the cache folder.
    return fmt::format("{}_{}{}", stem, digest, extension);
}

fs::path cache_dir(const RemoteOptions& options) {
    const fs::path base = options.temp_dir.empty() ? fs::temp_directory_path() : options.temp_dir;
    return base / fmt::format("tarquen-usd-{}", ::geteuid()) / "remote_assets";
}

void ensure_private_cache(const fs::path& dir) {
    // The parent comes first because mkdir creates a single level. The base folder must already
    // exist.
    for (const fs::path& level : {dir.parent_path(), dir}) {
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST)
            throw RemoteError(fmt::format("failed to create remote USD asset cache {}: {}", level.string(),
                                          std::strerror(errno)));
        struct stat info {};
        // lstat looks at the path itself, so a link to a folder is refused. The mask rejects any
        // right for group or others: 0700 passes, while 0750 leaves 050 and fails.
        if (::lstat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
            (info.st_mode & 077) != 0)
            throw RemoteError(fmt::format("remote USD asset cache {} is not private to this user", level.string()));
    }
}

fs::path record_path(const fs::path& entry) { return fs::path(entry.string() + ".sha256"); }

// True only if the record is readable, both files are regular and owned by this user, and size and
// digest agree. Every other outcome, a missing file included, is false rather than an error.
bool verified_entry(const fs::path& entry) {
    Fd record{::open(record_path(entry).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat info {};
    if (record.fd < 0 || ::fstat(record.fd, &info) != 0 || !ours(info)) return false;
    std::array<char, 128> text{};
    // One byte of the zeroed buffer is left over, so the text always ends in a null byte for
    // sscanf.
    const ssize_t got = ::read(record.fd, text.data(), text.size() - 1);
    if (got <= 0) return false;
    char digest[65] = {};
    unsigned long long size = 0;
    if (std::sscanf(text.data(), "%64s %llu", digest, &size) != 2) return false;

    Fd file{::open(entry.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    // Comparing sizes first spares hashing a file that was cut short.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !ours(info) ||
        static_cast<unsigned long long>(info.st_size) != size)
        return false;
    Sha256 sha;
    std::array<char, 65536> buffer{};
    ssize_t n = 0;
    while ((n = ::read(file.fd, buffer.data(), buffer.size())) > 0) sha.update(buffer.data(), static_cast<std::size_t>(n));
    // n is 0 at the end of the file and -1 on a read error, which must not count as a match.
    return n == 0 && sha.hex() == digest;
}

// Writes a temporary file and renames it, so a reader sees the old record or the complete new one.
// The text takes at most 86 bytes (64 for the digest, 20 for the size, a space and a newline),
// within the 127 that verified_entry reads.
void write_record(const fs::path& entry, const std::string& digest, std::uint64_t size) {
    const fs::path record = record_path(entry);
    const fs::path partial = fs::path(fmt::format("{}.part-{}-{}", record.string(), ::getpid(), PARTIAL_FILE_SEQUENCE++));
    const std::string text = fmt::format("{} {}\n", digest, size);
    {
        Fd file{::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600)};
        if (file.fd < 0 || ::write(file.fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()) ||
            ::fsync(file.fd) != 0) {
            // Taken before unlink, which may change errno.
            const std::string reason = std::strerror(errno);
            ::unlink(partial.c_str());
            throw RemoteError(fmt::format("failed to write {}: {}", record.string(), reason));
        }
    }
    if (::rename(partial.c_str(), record.c_str()) != 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(partial.c_str());
        throw RemoteError(fmt::format("failed to write {}: {}", record.string(), reason));
    }
}

// Results are ignored because either file may be missing already.
void remove_entry(const fs::path& entry) {
    // unlink removes a planted link itself, never what it points at.
    ::unlink(entry.c_str());
    ::unlink(record_path(entry).c_str());
}

}  // namespace usd2tsd::remote
