// Remote textures fetched from a loopback server into a private cache under
// a test folder.

#include "loopback_http.hpp"
#include "loopback_tls.hpp"
#include "test_support/usd/memory_usd_scene.hpp"
#include "usd2tsd/remote.hpp"

#include <gtest/gtest.h>
#include <vorrik_log/testing/log_capture.hpp>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using usd2tsd::remote::RemoteError;
using usd2tsd::remote::RemoteOptions;
using usd2tsd::testing::LoopbackHttpServer;
using namespace std::chrono_literals;

// The file is read in binary, so the bytes compare exactly with the body the server sent. A path
// that can't be opened gives an empty string rather than an error, which then fails the comparison
// with a non-empty body.
std::string read(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Turns the outcome of a fetch into text that can be compared. Only RemoteError is caught; any
// other exception escapes and fails the test. Each call is a new fetch, but one streamed after an
// EXPECT runs only when that check has failed.
std::string error_of(std::string_view url, const RemoteOptions& options) {
    try {
        usd2tsd::remote::fetch_remote_asset(url, options);
    } catch (const RemoteError& error) {
        return error.what();
    }
    return "no error";
}

/// A loopback port that was free a moment ago, so nothing listens on it.
int closed_port() {
    // The port number outlives the socket in `probe`, so it can be returned after the close. With
    // no listener left there, a connection attempt is refused instead of waiting.
    const auto probe = usd2tsd::testing::listen_on_loopback(1);
    ::close(probe.fd);
    return probe.port;
}

// Gives each test its own root folder, fetch options that point into it and its own server, so
// cache entries and request counts start from nothing in every test.
class Remote : public ::testing::Test {
protected:
    // temp_dir has to be set before a test calls cache(), which works the path out from options_
    // each time. Without it the tests would use the default cache of the user running them.
    void SetUp() override {
        fs::create_directories(root_);
        options_.temp_dir = root_;
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path cache() const { return usd2tsd::remote::cache_dir(options_); }
    /// Names in the cache folder other than lock files.
    std::vector<std::string> entries() const {
        // Iterating throws if the cache folder doesn't exist, so call this only after something
        // has created it. Everything but lock files is listed, so a partial download left behind
        // would show up too.
        std::vector<std::string> out;
        for (const auto& item : fs::directory_iterator(cache()))
            if (item.path().extension() != ".lock") out.push_back(item.path().filename().string());
        // Directory iteration has no defined order; sorting makes the result repeatable.
        std::sort(out.begin(), out.end());
        return out;
    }

    // The process id keeps parallel runs apart and the test name keeps tests apart.
    // current_test_info() is non-null here because the fixture is constructed while its test is
    // already the current one.
    fs::path root_ = fs::temp_directory_path() / fmt::format("usd2tsd-remote-{}-{}", ::getpid(),
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    RemoteOptions options_;
    LoopbackHttpServer server_;
};

TEST(RemoteNames, CacheFileNames) {
    using usd2tsd::remote::cache_file_name;
    // A name is the stem of the URL's last path segment, an underscore, 16 hash digits and the
    // extension. Here that is 5 + 16 + 4 = 25 characters, with the query left out of the readable
    // part.
    const std::string wood = cache_file_name("https://example.com/tex/wood.png?v=1");
    EXPECT_TRUE(wood.starts_with("wood_")) << wood;
    EXPECT_TRUE(wood.ends_with(".png")) << wood;
    EXPECT_EQ(wood.size(), std::string("wood_").size() + 16 + 4);
    // The query still feeds the hash, so two versions of one path don't share an entry.
    EXPECT_NE(wood, cache_file_name("https://example.com/tex/wood.png?v=2"));
    // The first 16 hex digits of MD5("http://a/").
    EXPECT_EQ(cache_file_name("http://a/"), "_d2e30d023bacb136.bin");
    // Only the last extension is split off: "model.tar.gz" becomes stem "model.tar" and extension
    // ".gz".
    EXPECT_TRUE(cache_file_name("http://a/model.tar.gz").starts_with("model.tar_"));
    EXPECT_TRUE(cache_file_name("http://a/model.tar.gz").ends_with(".gz"));
    // The byte 0xff can't occur in UTF-8. Such a segment gets the fallback extension, even though
    // it ends in ".png".
    EXPECT_TRUE(cache_file_name("http://a/b/\xff.png").ends_with(".bin"));
}

TEST(RemoteNames, ARemoteNameNeverLeavesTheCacheFolder) {
    const fs::path dir = usd2tsd::remote::cache_dir();
    for (const std::string url : {"http://h/../../etc/passwd", "http://h/a/..", "http://h/..", "http://h/.",
                                  "http://h/x?../../y", "http://h/%2e%2e%2f%2e%2e%2fz", "http://h/a#/../../b",
                                  "http://h/a\\..\\..\\b"}) {
        // The check is purely lexical and touches no file. If a ".." or a separator survived in
        // the name, normalising would move the parent away from the cache folder, or filename()
        // would return only the tail of the name.
        const fs::path entry = dir / usd2tsd::remote::cache_file_name(url);
        EXPECT_EQ(entry.lexically_normal().parent_path(), dir.lexically_normal()) << url;
        EXPECT_EQ(entry.filename().string(), usd2tsd::remote::cache_file_name(url)) << url;
    }
}

TEST(RemoteNames, OnlyHttpAndHttpsAreRemote) {
    using usd2tsd::remote::is_remote_url;
    EXPECT_TRUE(is_remote_url("http://a"));
    EXPECT_TRUE(is_remote_url("https://a"));
    EXPECT_FALSE(is_remote_url("HTTP://a"));
    EXPECT_FALSE(is_remote_url("ftp://a/b.png"));
    EXPECT_FALSE(is_remote_url("file:///etc/passwd"));
    // The scheme is rejected from the URL text alone, so no server or cache folder is set up for
    // this case.
    EXPECT_EQ(error_of("ftp://a/b.png", {}), "not a remote URL: ftp://a/b.png");
}

TEST_F(Remote, AMissThenAHitMakeOneRequest) {
    const vorrik_log::testing::LogCapture capture("usd2tsd::remote");
    ASSERT_TRUE(capture.installed());
    server_.route("/wood.png", {.body = "wood pixels"});
    const std::string url = server_.url("/wood.png");
    const fs::path first = usd2tsd::remote::fetch_remote_asset(url, options_);
    const fs::path second = usd2tsd::remote::fetch_remote_asset(url, options_);
    EXPECT_EQ(first, second);
    // The returned path has its symbolic links resolved, so the expected folder must be resolved
    // as well; the temporary directory may itself be reached through a link.
    EXPECT_EQ(first.parent_path(), fs::canonical(cache()));
    EXPECT_EQ(read(first), "wood pixels");
    EXPECT_EQ(server_.requests("/wood.png"), 1);
    // The first two messages come from the miss and the third from the hit. "wood pixels" is 11
    // bytes long.
    EXPECT_EQ(capture.messages(),
              (std::vector<std::string>{"Downloading remote USD asset: " + url,
                                        fmt::format("Downloaded remote USD asset: {} -> {} (11 bytes)", url, first.string()),
                                        "Using cached remote USD asset: " + first.string()}));
    struct stat info {};
    ASSERT_EQ(::stat(first.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving owner read and write
    // only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(cache().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The parent folder is checked too, because write permission on it is what decides who may
    // rename or replace the cache folder.
    ASSERT_EQ(::stat(cache().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The effective user id in the name gives users who share a temporary directory separate
    // folders.
    EXPECT_EQ(cache().parent_path().filename(), fmt::format("tarquen-usd-{}", ::geteuid()));
}

TEST_F(Remote, UrlsDifferingInTheQueryAreTwoEntries) {
    server_.route("/t.png?a", {.body = "a"});
    server_.route("/t.png?b", {.body = "bb"});
    const fs::path a = usd2tsd::remote::fetch_remote_asset(server_.url("/t.png?a"), options_);
    const fs::path b = usd2tsd::remote::fetch_remote_asset(server_.url("/t.png?b"), options_);
    EXPECT_NE(a, b);
    EXPECT_EQ(read(a), "a");
    EXPECT_EQ(read(b), "bb");
}

TEST_F(Remote, FailedDownloadsLeaveNothingInTheCache) {
    server_.route("/cut.png", {.body = std::string(1000, 'x'), .cut_after = 10});
    server_.route("/missing.png", {.status = 404, .body = "not found page"});
    server_.route("/broken.png", {.status = 500, .body = "error page"});
    server_.route("/moved.png", {.status = 302, .location = "file:///etc/passwd"});
    // Both bodies are one byte over the limit of 100 set below. The second is sent without a
    // length, so its excess can only be noticed by counting the bytes as they arrive; both must
    // end in the same message.
    server_.route("/big.png", {.body = std::string(101, 'x')});
    server_.route("/stream.png", {.body = std::string(101, 'x'), .no_length = true});
    server_.route("/hop.png", {.status = 302, .location = "/hop.png"});
    options_.max_bytes = 100;
    EXPECT_NE(error_of(server_.url("/cut.png"), options_), "no error");
    EXPECT_EQ(error_of(server_.url("/missing.png"), options_), "HTTP status 404 from " + server_.url("/missing.png"));
    EXPECT_EQ(error_of(server_.url("/broken.png"), options_), "HTTP status 500 from " + server_.url("/broken.png"));
    EXPECT_NE(error_of(server_.url("/moved.png"), options_), "no error");
    for (const std::string target : {"/big.png", "/stream.png"})
        EXPECT_EQ(error_of(server_.url(target), options_),
                  fmt::format("response from {} exceeds the size limit of 100 bytes", server_.url(target)));
    EXPECT_NE(error_of(server_.url("/hop.png"), options_), "no error");
    EXPECT_EQ(server_.requests("/hop.png"), 6) << "the first request and five redirects";
    // One check covers all the failures above, since they share this cache folder.
    EXPECT_TRUE(entries().empty());
}

TEST_F(Remote, AStalledServerTimesOutAndAClosedPortIsOffline) {
    // The delay is far longer than the 300 ms total timeout, so a slow machine can't let the reply
    // win.
    server_.route("/slow.png", {.body = "late", .delay = 5s});
    options_.total_timeout = 300ms;
    EXPECT_TRUE(error_of(server_.url("/slow.png"), options_).starts_with("timed out: ")) << error_of(server_.url("/slow.png"), options_);

    const std::string closed = fmt::format("http://127.0.0.1:{}/x.png", closed_port());
    EXPECT_TRUE(error_of(closed, options_).starts_with("could not reach 127.0.0.1 (offline?): "))
        << error_of(closed, options_);
    EXPECT_TRUE(entries().empty());
}

TEST_F(Remote, SixteenThreadsAndTwoProcessesMakeOneRequest) {
    // The delay keeps the first request in flight while the other threads arrive and find no entry
    // yet. A count of one then shows that they waited for it instead of downloading themselves.
    server_.route("/shared.png", {.body = "shared", .delay = 200ms});
    const std::string url = server_.url("/shared.png");
    std::vector<fs::path> paths(16);
    {
        std::vector<std::thread> threads;
        // Each thread writes only its own element. The vector was given its full size beforehand,
        // so the references stay valid, and the elements are read only after the joins.
        for (auto& path : paths)
            threads.emplace_back([&] { path = usd2tsd::remote::fetch_remote_asset(url, options_); });
        for (auto& thread : threads) thread.join();
    }
    for (const auto& path : paths) EXPECT_EQ(path, paths[0]);
    EXPECT_EQ(server_.requests("/shared.png"), 1);

    server_.route("/forked.png", {.body = "forked", .delay = 200ms});
    const std::string forked = server_.url("/forked.png");
    const pid_t child = ::fork();
    // The child must leave through _exit. Returning or throwing would run the fixture's TearDown
    // in the child and delete the cache folder the parent is still using.
    if (child == 0) {
        bool ok = false;
        try {
            ok = read(usd2tsd::remote::fetch_remote_asset(forked, options_)) == "forked";
        } catch (...) {
        }
        ::_exit(ok ? 0 : 1);
    }
    EXPECT_EQ(read(usd2tsd::remote::fetch_remote_asset(forked, options_)), "forked");
    int status = 0;
    // Waiting first means that a request made by the child has happened before the count is read.
    // The exit status carries the child's result, as a failed expectation there would not reach
    // the parent.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(server_.requests("/forked.png"), 1);
}

TEST_F(Remote, PrefetchKeepsAtMostTheConcurrencyLimitAndReportsFailures) {
    std::set<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        const std::string target = fmt::format("/p{}.png", i);
        // Only the third target fails, which shows that one bad download doesn't stop the others.
        server_.route(target, {.status = i == 2 ? 500 : 200, .body = target, .delay = 100ms});
        urls.insert(server_.url(target));
    }
    options_.max_concurrent = 2;
    // The first two requests meet in flight whatever the machine's load.
    server_.hold_until_in_flight(2);
    // The result has an entry for every URL, including the failed one, whose path is empty.
    const auto got = usd2tsd::remote::prefetch_assets(urls, options_);
    ASSERT_EQ(got.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const auto& path = got.at(server_.url(fmt::format("/p{}.png", i)));
        if (i == 2)
            EXPECT_FALSE(path);
        else
            EXPECT_EQ(read(*path), fmt::format("/p{}.png", i));
    }
    // Holding the requests rules out a peak below 2, and max_concurrent rules out one above it, so
    // the exact value can be tested.
    EXPECT_EQ(server_.peak_in_flight(), 2);
}

TEST_F(Remote, AServerWithASelfSignedCertificateIsRefusedBeforeItGetsTheRequest) {
    usd2tsd::testing::LoopbackTlsServer tls;
    const std::string error = error_of(tls.url("/tex.png"), options_);
    EXPECT_NE(error.find("certificate"), std::string::npos) << error;
    // One handshake shows that the client did reach the server, so the error isn't a failed
    // connection. Zero requests shows that it gave up before sending the URL path.
    EXPECT_EQ(tls.handshakes(), 1);
    EXPECT_EQ(tls.requests(), 0);
    EXPECT_TRUE(entries().empty());
}

TEST_F(Remote, TamperedTruncatedAndPlantedEntriesAreFetchedAgain) {
    server_.route("/t.png", {.body = "true pixels"});
    const std::string url = server_.url("/t.png");
    const fs::path entry = usd2tsd::remote::fetch_remote_asset(url, options_);
    // Opening for both input and output keeps the old contents, so only the first four bytes
    // change: "true pixels" becomes "fake pixels". The length stays 11, so comparing sizes would
    // not reveal it.
    std::ofstream(entry, std::ios::binary | std::ios::in | std::ios::out) << "fake";
    EXPECT_EQ(read(usd2tsd::remote::fetch_remote_asset(url, options_)), "true pixels");
    fs::resize_file(entry, 4);
    EXPECT_EQ(read(usd2tsd::remote::fetch_remote_asset(url, options_)), "true pixels");
    // One original download plus one for each damaged entry.
    EXPECT_EQ(server_.requests("/t.png"), 3);

    // A link planted at the entry is removed, never followed.
    const fs::path victim = root_ / "victim.png";
    std::ofstream(victim) << "victim";
    // The real entry has to go first, because create_symlink fails on a path that exists.
    fs::remove(entry);
    fs::create_symlink(victim, entry);
    EXPECT_EQ(read(usd2tsd::remote::fetch_remote_asset(url, options_)), "true pixels");
    EXPECT_FALSE(fs::is_symlink(entry));
    // Had the download been written through the link, this file would now hold the pixels.
    EXPECT_EQ(read(victim), "victim");
    EXPECT_EQ(server_.requests("/t.png"), 4);
}

TEST_F(Remote, ALinkAtTheLockPathFailsTheFetch) {
    server_.route("/l.png", {.body = "l"});
    const std::string url = server_.url("/l.png");
    // The folder must exist before a link can be placed in it, as no fetch has run yet.
    usd2tsd::remote::ensure_private_cache(cache());
    // This target is never created, so the link dangles. Opening the lock with creation allowed
    // and links followed would make the file appear, which the check below would catch.
    const fs::path victim = root_ / "created-through-link";
    fs::create_symlink(victim, cache() / (usd2tsd::remote::cache_file_name(url) + ".lock"));
    EXPECT_TRUE(error_of(url, options_).starts_with("failed to open lock file ")) << error_of(url, options_);
    EXPECT_FALSE(fs::exists(victim));
    // The lock is opened before the network is used, so its failure costs no request.
    EXPECT_EQ(server_.requests("/l.png"), 0);
}

TEST_F(Remote, ACacheFolderOpenToOthersOrOwnedByAnotherUserIsRefused) {
    server_.route("/o.png", {.body = "o"});
    const std::string url = server_.url("/o.png");
    usd2tsd::remote::ensure_private_cache(cache());
    fs::permissions(cache(), fs::perms::all);
    EXPECT_EQ(error_of(url, options_), fmt::format("remote USD asset cache {} is not private to this user", cache().string()));
    fs::permissions(cache(), fs::perms::owner_all);
    fs::remove_all(cache());
    // A link standing where the cache folder should be gets the same refusal as open permissions.
    fs::create_directory_symlink(root_, cache());
    EXPECT_EQ(error_of(url, options_), fmt::format("remote USD asset cache {} is not private to this user", cache().string()));
    // This removes the link itself and leaves root_ in place.
    fs::remove(cache());
    // Giving a folder to another user normally needs root, so this case runs only then. The
    // message names the parent folder, which shows that ownership is checked there as well.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(cache().parent_path().c_str(), 65534, 65534), 0);
        EXPECT_EQ(error_of(url, options_),
                  fmt::format("remote USD asset cache {} is not private to this user", cache().parent_path().string()));
    }
    EXPECT_EQ(server_.requests("/o.png"), 0);
}

TEST_F(Remote, MaterialsTakeRemoteTexturesFromTheCacheAndLeaveOutTheOnesThatFail) {
    const vorrik_log::testing::LogCapture capture("usd2tsd::remote");
    ASSERT_TRUE(capture.installed());
    server_.route("/wood.png", {.body = "wood pixels"});
    // The conversion uses the default cache, under the temporary directory.
    const char* saved = std::getenv("TMPDIR");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards `saved`
    // serves only to tell an unset variable from a set one, so that the right state is restored.
    const std::string saved_text = saved ? saved : "";
    ::setenv("TMPDIR", root_.c_str(), 1);
    usd2tsd::testing::MemoryUsdScene scene;
    // Adds a material whose preview surface takes its diffuse colour from the URL, with the URL as
    // both the authored and the resolved path.
    const auto textured = [&](const std::string& material, const std::string& url) {
        tarquen_usd_scene::UsdShader shader{.path = material + "/s", .id = "UsdPreviewSurface"};
        shader.diffuse_texture = tarquen_usd_scene::UsdAssetPath{url, url, std::nullopt};
        scene.material(material).surface_shader = shader;
    };
    const std::string url = server_.url("/wood.png");
    textured("/a", url);
    const std::string gone = fmt::format("http://127.0.0.1:{}/gone.png", closed_port());
    textured("/b", gone);
    const auto world = usd2tsd::testing::run(scene).world;
    if (saved) ::setenv("TMPDIR", saved_text.c_str(), 1); else ::unsetenv("TMPDIR");
    // The material and the texture table keep the URL as the name; only the texture's file source
    // points into the cache.
    EXPECT_EQ(*world.assets.materials.at(".#/a/s").texture_name, url);
    const auto& source = std::get<tarquen_scene_descriptor::visual::TextureSource::File>(world.assets.textures.at(url).source.value);
    EXPECT_EQ(read(source.value), "wood pixels");
    // The default cache matches cache() here because TMPDIR and options_.temp_dir both name root_.
    EXPECT_EQ(source.value.parent_path(), fs::canonical(cache()));
    // The failed download costs the material its texture, not its place: at() would throw if the
    // material were gone.
    EXPECT_FALSE(world.assets.materials.at(".#/b/s").texture_name);
    const auto messages = capture.messages();
    // Only the start of the message is compared, and the wood texture's own messages are passed
    // over. Exactly one match means the failure is reported once.
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(), [&](const std::string& m) {
                  return m.starts_with(fmt::format(
                      "Failed to download remote USD asset {}: could not reach 127.0.0.1 (offline?): ", gone));
              }),
              1);
}

}  // namespace
