/*
 * Tests asset loading from end to end, with real files in a temporary directory, and the file
 * reader and path parser on their own. A load is asked for on the server, runs on a worker and
 * reaches its Assets store during an application update, so the tests keep calling update until
 * the state leaves Loading. The small loaders here each show one behaviour: a dependency, a gate
 * that holds loads in flight, a choice by extension, a thrown value or settings. Handles are kept
 * in locals while their assets are needed, because dropping the last strong one lets the asset go.
 */
#include <render_platform/app/app.hpp>
#include <render_platform/app/asset_plugin.hpp>
#include <render_platform/app/default_plugins.hpp>

#include <vorrik_utils/thread_pool.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace render_platform::app {
namespace {

namespace fs = std::filesystem;

/// Files for one test, in a fresh directory that goes with the fixture.
class Files {
public:
    Files() {
        std::string pattern = (fs::temp_directory_path() / "render-platform-assets-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in place, so it needs the string's own
        // writable buffer. The finished name is copied to root_ afterwards.
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
    }
    ~Files() { fs::remove_all(root_); }
    const fs::path& root() const { return root_; }
    void write(const fs::path& relative, const std::string& text) const {
        fs::create_directories((root_ / relative).parent_path());
        // The stream is a temporary and closes at the end of the statement, so the file is
        // complete before a loader can open it.
        std::ofstream(root_ / relative, std::ios::binary) << text;
    }

private:
    fs::path root_;
};

std::string text_of(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

/// Text with the text of the file its first line names, read through the
/// load context.
struct Joined {
    std::string text;
};

class JoinedLoader final : public AssetLoader<Joined> {
public:
    Joined load(Reader& reader, LoadContext& context) const override {
        const std::string own = text_of(reader.read_to_end());
        // Without a newline, find returns npos and the whole text becomes the name, so a file
        // holding just "meta.txt" works too.
        const std::string named = own.substr(0, own.find('\n'));
        // The dependency is looked up in the source of the asset being loaded, not always in the
        // default one.
        const Bytes other = context.read_asset_bytes(AssetPath(named).with_source(context.path().source()));
        // Keeps the file's full text, first line included: "parts/dep.txt\nscene" with a
        // dependency of "dependency" gives "parts/dep.txt\nscene+dependency".
        return Joined{own + "+" + text_of(other)};
    }
};

// An application with file assets below the given root and Joined ready to load. Tests add further
// asset types and loaders to it.
struct AssetRig {
    explicit AssetRig(const fs::path& root) {
        AssetPlugin assets;
        assets.file_path = root;
        app.add_plugins(TimePlugin(), std::move(assets));
        init_asset<Joined>(app);
        register_asset_loader(app, JoinedLoader());
    }
    const AssetServer& server() { return app.world().resource<AssetServer>(); }
    /// Frames until the load has left Loading (bounded).
    template <class T>
    LoadState settle(const Handle<T>& handle) {
        // Finished loads are applied during updates, so the loop has to run frames instead of just
        // waiting. A handle without a state counts as still pending. When the limit is reached it
        // returns Loading, which fails the caller's check instead of hanging the test.
        for (int frame = 0; frame < 100000; ++frame) {
            app.update();
            const std::optional<LoadState> state = server().get_load_state(handle);
            if (state && !std::holds_alternative<Loading>(*state)) return *state;
        }
        return Loading{};
    }
    App app;
};

TEST(Assets, LoaderReadsAFileAndOneDependencyThroughTheLoadContext) {
    Files files;
    files.write("scene.txt", "parts/dep.txt\nscene");
    files.write("parts/dep.txt", "dependency");
    AssetRig rig(files.root());
    const Handle<Joined> handle = rig.server().load<Joined>("scene.txt");
    ASSERT_TRUE(std::holds_alternative<Loaded>(rig.settle(handle)));
    const Joined* joined = rig.app.world().resource<Assets<Joined>>().get(handle);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->text, "parts/dep.txt\nscene+dependency");
    // Only the file read through the context is listed, not scene.txt itself.
    EXPECT_EQ(rig.server().get_loader_dependencies(handle.id().untyped()), (std::vector<AssetPath>{AssetPath("parts/dep.txt")}));
    // The same path while the handle lives: the same handle, no second load.
    EXPECT_EQ(rig.server().load<Joined>("scene.txt"), handle);
}

TEST(Assets, MissingDependencyFailsWithItsText) {
    Files files;
    // The first line names a file that does not exist, so scene.txt itself is read and the failure
    // comes from inside the loader.
    files.write("scene.txt", "missing.txt\n");
    AssetRig rig(files.root());
    std::vector<std::string> failures;
    rig.app.add_systems(Update{}, system("test::failures", [&failures](EventReader<AssetLoadFailedEvent<Joined>> events) {
                            for (const auto& failed : events.read()) failures.push_back(failed.path.to_string());
                        }));
    const Handle<Joined> handle = rig.server().load<Joined>("scene.txt");
    const LoadState state = rig.settle(handle);
    ASSERT_TRUE(std::holds_alternative<Failed>(state));
    // The error names the dependency's full path, while the event checked further down names the
    // asset that was asked for.
    EXPECT_EQ(std::string(std::get<Failed>(state).error->what()), "Path not found: " + (files.root() / "missing.txt").string());
    try {
        // The cause is kept as an exception pointer, so the reader's original error type can be
        // recovered by throwing it again.
        std::rethrow_exception(std::get<Failed>(state).error->cause());
    } catch (const AssetReaderError& error) {
        EXPECT_TRUE(error.is_not_found());
    }
    // One more frame gives the Update reader time for the event. The list must still hold one
    // entry, so the failure is not announced twice.
    rig.app.update();
    EXPECT_EQ(failures, (std::vector<std::string>{"scene.txt"}));
    EXPECT_FALSE(rig.app.world().resource<Assets<Joined>>().contains(handle.id()));
}

/// A loader held at a gate until the test opens it, so loads stay in flight
/// across frames.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    /// Loads that reached the gate.
    std::size_t entered = 0;
};

class GatedLoader final : public AssetLoader<Joined> {
public:
    explicit GatedLoader(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
    Joined load(Reader& reader, LoadContext&) const override {
        std::unique_lock lock(gate_->mutex);
        ++gate_->entered;
        // One condition variable serves both directions, the test waiting for entries and the
        // loaders waiting for the gate, so everyone is woken and checks its own predicate.
        gate_->opened.notify_all();
        gate_->opened.wait(lock, [&] { return gate_->open; });
        // The lock is still held here, so once the gate opens the loads read their files one after
        // another.
        return Joined{text_of(reader.read_to_end())};
    }

private:
    std::shared_ptr<Gate> gate_;
};

TEST(Assets, TheLastCopyOfTheServerWaitsForRunningLoadsAndQueuedOnesNeverStart) {
    const std::size_t workers = vorrik_utils::thread_pool::native::thread_pool().num_threads();
    // Enough loads to occupy every worker at the gate and leave four waiting in the queue.
    const std::size_t count = workers + 4;
    Files files;
    for (std::size_t i = 0; i < count; ++i) files.write("file" + std::to_string(i) + ".txt", "x");
    auto gate = std::make_shared<Gate>();
    // On the heap, so the test can destroy the application at a chosen moment and from another
    // thread.
    auto app = std::make_unique<App>();
    AssetPlugin plugin;
    plugin.file_path = files.root();
    app->add_plugins(std::move(plugin));
    init_asset<Joined>(*app);
    register_asset_loader(*app, GatedLoader(gate));
    for (std::size_t i = 0; i < count; ++i) app->world().resource<AssetServer>().load<Joined>("file" + std::to_string(i) + ".txt");
    bool all_running = false;
    {
        std::unique_lock lock(gate->mutex);
        // Waits until each worker stands at the gate. Before that, a load counted as queued might
        // still be about to start.
        all_running = gate->opened.wait_for(lock, std::chrono::minutes(1), [&] { return gate->entered == workers; });
        // Opened at once on failure, or the application would wait for ever below.
        gate->open = !all_running;
    }
    gate->opened.notify_all();
    ASSERT_TRUE(all_running) << "every worker took a load";

    std::atomic<bool> dropped{false};
    // Destruction blocks until the running loads end, and those wait for this test to open the
    // gate, so it needs a thread of its own.
    std::thread dropper([&] {
        app.reset();
        dropped = true;
    });
    // Gives a destructor that does not wait the time to finish and be noticed. A slow machine
    // cannot make a correct one fail here, since the gate is still closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(dropped) << "the application went while its loads ran";
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    dropper.join();
    const std::lock_guard lock(gate->mutex);
    // With 8 workers, 12 loads were asked for and 8 entered. Opening the gate freed the workers,
    // yet the 4 queued loads must not have run.
    EXPECT_EQ(gate->entered, workers) << "a load queued when the server went was run";
}

TEST(Assets, TwoHundredLoadsInFlightEndLoadedInFirstAndAreNeverHalfApplied) {
    Files files;
    constexpr int kCount = 200;
    for (int i = 0; i < kCount; ++i) files.write("file" + std::to_string(i) + ".txt", std::to_string(i));
    auto gate = std::make_shared<Gate>();
    App app;
    AssetPlugin plugin;
    plugin.file_path = files.root();
    app.add_plugins(std::move(plugin));
    init_asset<Joined>(app);
    register_asset_loader(app, GatedLoader(gate));
    std::vector<Handle<Joined>> handles;
    for (int i = 0; i < kCount; ++i) {
        // The handles stay in the vector to the end, so no asset is dropped between two counts.
        handles.push_back(app.world().resource<AssetServer>().load<Joined>("file" + std::to_string(i) + ".txt"));
    }

    int half_applied = 0;
    std::vector<int> loaded_at_first_end;
    std::vector<int> loaded_at_last;
    // Counts the loaded assets at one point of the frame. State and store must agree: Loaded
    // without a value, a value without Loaded, or a value with another file's text adds to
    // half_applied.
    const auto census = [&](World& world, std::vector<int>& out) {
        const AssetServer& server = world.resource<AssetServer>();
        const Assets<Joined>& assets = world.resource<Assets<Joined>>();
        int loaded = 0;
        for (int i = 0; i < kCount; ++i) {
            const bool state_loaded = std::holds_alternative<Loaded>(*server.get_load_state(handles[i]));
            const Joined* value = assets.get(handles[i]);
            if (state_loaded != (value != nullptr)) ++half_applied;
            if (value != nullptr && value->text != std::to_string(i)) ++half_applied;
            loaded += state_loaded ? 1 : 0;
        }
        out.push_back(loaded);
    };
    // Placed after the system that applies loads, so this count already includes whatever landed
    // in the current frame.
    app.add_systems(First{}, system("test::first_census", [&](World& world) { census(world, loaded_at_first_end); })
                                 .after("render_platform::app::apply_asset_loads"));
    app.add_systems(Last{}, system("test::last_census", [&](World& world) { census(world, loaded_at_last); }));

    app.update();
    app.update();
    // With the gate closed no load can finish, so two whole frames must leave the count at zero.
    EXPECT_EQ(loaded_at_last.back(), 0);
    {
        const std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    // Loads may land spread over several frames. The loop ends when the last census has seen all
    // 200, or at the frame limit.
    for (int frame = 0; frame < 100000 && loaded_at_last.back() < kCount; ++frame) app.update();

    EXPECT_EQ(loaded_at_last.back(), kCount);
    EXPECT_EQ(half_applied, 0);
    // Nothing changes between the end of First and Last: loads land in First only.
    EXPECT_EQ(loaded_at_first_end, loaded_at_last);
}

TEST(Assets, StoreEventsAndHandleLifetime) {
    App app;
    app.add_plugins(DefaultPlugins());
    init_asset<Joined>(app);
    std::vector<std::string> seen;
    app.add_systems(Render{}, system("test::events", [&seen](EventReader<AssetEvent<Joined>> events) {
                        for (const AssetEvent<Joined>& event : events.read()) {
                            if (event.is<AssetEvent<Joined>::Added>()) seen.push_back("added");
                            if (event.is<AssetEvent<Joined>::Modified>()) seen.push_back("modified");
                            if (event.is<AssetEvent<Joined>::Removed>()) seen.push_back("removed");
                        }
                    }));
    Assets<Joined>& assets = app.world().resource_mut<Assets<Joined>>().write();
    // Optional, so that reset can drop the only strong handle at a set point while the weak copy
    // lives on.
    std::optional<Handle<Joined>> handle = assets.add(Joined{"a"});
    const AssetId<Joined> id = handle->id();
    const Handle<Joined> weak = handle->clone_weak();
    app.update();
    // Changing the text through get_mut is all it takes to get the modified event in the next
    // frame.
    assets.get_mut(id)->text = "b";
    app.update();
    handle.reset();
    // The weak handle does not keep the asset.
    app.update();
    // One event for each of the three frames, in order; a repeated event would lengthen the list.
    EXPECT_EQ(seen, (std::vector<std::string>{"added", "modified", "removed"}));
    EXPECT_FALSE(assets.contains(weak.id()));
    // Its index comes back with the next generation.
    const Handle<Joined> next = assets.add(Joined{"c"});
    ASSERT_NE(next.id().index(), nullptr);
    // The slot is used again but the id differs, so an old id cannot reach the new asset.
    // Inserting under the old id panics.
    EXPECT_EQ(next.id().index()->index, id.index()->index);
    EXPECT_NE(next.id(), id);
    EXPECT_THROW(assets.insert(id, Joined{"stale"}), vorrik_utils::Panic);
}

TEST(Assets, AddedValueEntersItsStoreAtTheNextFirstAsLoaded) {
    Files files;
    AssetRig rig(files.root());
    // The handle is valid at once, but the value waits for the next update, which the check before
    // and after that update shows.
    const Handle<Joined> handle = rig.server().add(Joined{"given"});
    EXPECT_TRUE(handle.is_strong());
    EXPECT_FALSE(rig.app.world().resource<Assets<Joined>>().contains(handle.id()));
    rig.app.update();
    const Joined* stored = rig.app.world().resource<Assets<Joined>>().get(handle);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->text, "given");
    const std::optional<LoadState> state = rig.server().get_load_state(handle);
    ASSERT_TRUE(state.has_value());
    EXPECT_TRUE(std::holds_alternative<Loaded>(*state));
    // Two values are two assets.
    EXPECT_NE(rig.server().add(Joined{"given"}).id(), handle.id());
    struct Unregistered {};
    // The type was never passed to init_asset, so there is no store to take the value, and add
    // panics.
    EXPECT_THROW(rig.server().add(Unregistered{}), vorrik_utils::Panic);
}

struct Twice {
    std::string by;
};
class FirstTwiceLoader final : public AssetLoader<Twice> {
public:
    std::vector<std::string> extensions() const override { return {"one"}; }
    Twice load(Reader&, LoadContext&) const override { return Twice{"one"}; }
};
class SecondTwiceLoader final : public AssetLoader<Twice> {
public:
    // Extensions are matched by exact case. With "two" and "TWO" listed, d.Two finds no loader, as
    // the table below expects.
    std::vector<std::string> extensions() const override { return {"two", "TWO"}; }
    Twice load(Reader&, LoadContext&) const override { return Twice{"two"}; }
};

// Loads one path for each rule and compares the outcomes in one table. Two loaders make the same
// asset type, so the extension has to decide between them.
TEST(Assets, LoaderChoiceSourcesAndPathRefusals) {
    Files files;
    for (const char* name : {"a.one", "b.two", "c.TWO", "d.Two", "named/e.two"}) files.write(name, "x");
    App app;
    AssetPlugin plugin;
    plugin.file_path = files.root();
    app.add_plugins(std::move(plugin));
    init_asset<Twice>(app);
    register_asset_loader(app, FirstTwiceLoader());
    register_asset_loader(app, SecondTwiceLoader());
    const AssetServer& server = app.world().resource<AssetServer>();
    server.add_source("extra", std::make_shared<FileAssetReader>(files.root() / "named"));

    struct Case {
        const char* path;
        const char* outcome;  // the loader's name, or the failure text
    };
    const std::string root = files.root().string();
    // The refused rows carry extensions that have a loader, so it is the path, the source or the
    // label that fails them. a.one even exists and loads without its label.
    const Case cases[] = {
        {"a.one", "one"},
        {"b.two", "two"},
        {"c.TWO", "two"},
        {"d.Two", "no asset loader of asset type render_platform::app::{anonymous}::Twice for the extension \"Two\""},
        {"extra://e.two", "two"},
        {"nowhere://e.two", "Asset Source 'nowhere' does not exist"},
        {"../outside.two", "asset path ../outside.two lies outside the root of its asset source"},
        {"/etc/passwd.two", "asset path /etc/passwd.two lies outside the root of its asset source"},
        {"a.one#part", "labelled sub-assets are not supported: a.one#part"},
    };
    std::vector<Handle<Twice>> handles;
    // A refused path does not throw here. It still gives a handle, and the reason shows up in the
    // load state.
    for (const Case& c : cases) handles.push_back(server.load<Twice>(c.path));
    for (int frame = 0; frame < 100000; ++frame) {
        app.update();
        bool pending = false;
        for (const Handle<Twice>& h : handles) pending |= std::holds_alternative<Loading>(*server.get_load_state(h));
        if (!pending) break;
    }
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const LoadState state = *server.get_load_state(handles[i]);
        // Stays empty for a load that is still pending, and no row expects an empty text, so a
        // load that never ends fails the comparison.
        std::string outcome;
        if (const Failed* failed = std::get_if<Failed>(&state)) {
            outcome = failed->error->what();
        } else if (const Twice* value = app.world().resource<Assets<Twice>>().get(handles[i])) {
            outcome = value->by;
        }
        EXPECT_EQ(outcome, cases[i].outcome) << cases[i].path;
    }
}

struct Thrown {};
// Throws something that is not a std::exception. It lists no extensions, yet x.bin reaches it as
// the only loader registered for Thrown.
class ThrowingLoader final : public AssetLoader<Thrown> {
public:
    Thrown load(Reader&, LoadContext&) const override { throw 42; }
};

TEST(Assets, AnythingALoaderThrowsOnAWorkerFailsOnlyThatLoad) {
    Files files;
    files.write("x.bin", "x");
    AssetRig rig(files.root());
    init_asset<Thrown>(rig.app);
    register_asset_loader(rig.app, ThrowingLoader());
    const Handle<Thrown> handle = rig.server().load<Thrown>("x.bin");
    const LoadState state = rig.settle(handle);
    ASSERT_TRUE(std::holds_alternative<Failed>(state));
    // An int has no text of its own, so a fixed message takes its place. That settle could go on
    // updating shows the application survived.
    EXPECT_STREQ(std::get<Failed>(state).error->what(), "unknown exception");
}

/// Text with a suffix that the settings name.
struct Suffixed {
    std::string text;
};
struct SuffixSettings {
    std::string suffix = "default";
    int repeat = 1;
};

class SuffixLoader final : public AssetLoaderWithSettings<Suffixed, SuffixSettings> {
public:
    std::vector<std::string> extensions() const override { return {"txt"}; }
    SuffixSettings read_meta(std::string_view text) const override {
        if (text.empty()) throw std::runtime_error("empty meta file");
        // Sets repeat to 2 where the default is 1, so a result shows whether the meta file was
        // used, even when the suffix is replaced later.
        return SuffixSettings{std::string(text), 2};
    }
    Suffixed load(Reader& reader, const SuffixSettings& settings, LoadContext&) const override {
        std::string out = text_of(reader.read_to_end());
        // With the text "b", the suffix "fromMeta" and 2 repeats this gives "b+fromMeta+fromMeta".
        for (int i = 0; i < settings.repeat; ++i) out += "+" + settings.suffix;
        return Suffixed{out};
    }
};

TEST(Assets, SettingsComeFromTheMetaFileOrTheDefaults) {
    Files files;
    files.write("plain.txt", "a");
    files.write("meta.txt", "b");
    files.write("meta.txt.meta", "fromMeta");
    files.write("bad.txt", "c");
    // An empty meta file is not the same as none: it reaches read_meta, which throws, and the load
    // fails instead of falling back to the defaults.
    files.write("bad.txt.meta", "");
    AssetRig rig(files.root());
    init_asset<Suffixed>(rig.app);
    register_asset_loader(rig.app, SuffixLoader());
    const AssetServer& server = rig.server();
    struct Case {
        Handle<Suffixed> handle;
        const char* text;  // null: the load fails
    };
    // The loads start while the table is built, and the table holds the handles until each has
    // been settled.
    const Case cases[] = {
        {server.load<Suffixed>("plain.txt"), "a+default"},
        {server.load<Suffixed>("meta.txt"), "b+fromMeta+fromMeta"},
        {server.load<Suffixed>("bad.txt"), nullptr},
    };
    for (const Case& c : cases) {
        const LoadState state = rig.settle(c.handle);
        if (c.text == nullptr) {
            EXPECT_TRUE(std::holds_alternative<Failed>(state));
        } else {
            ASSERT_TRUE(std::holds_alternative<Loaded>(state)) << c.text;
            EXPECT_EQ(rig.app.world().resource<Assets<Suffixed>>().get(c.handle.id())->text, c.text);
        }
    }
}

TEST(Assets, CodeEditsSettingsAnotherTypeIsIgnoredAndAddedAssetsNeedNoPath) {
    Files files;
    files.write("meta.txt", "b");
    files.write("meta.txt.meta", "m");
    // As a Joined asset this names meta.txt as its dependency, so a file with its own meta file is
    // also read as plain bytes.
    files.write("joined.txt", "meta.txt");
    AssetRig rig(files.root());
    init_asset<Suffixed>(rig.app);
    register_asset_loader(rig.app, SuffixLoader());
    const AssetServer& server = rig.server();
    // The edit keeps the field it does not touch (repeat 2) from the meta file.
    const Handle<Suffixed> edited =
        server.load_with_settings<Suffixed, SuffixSettings>(AssetPath("meta.txt"), [](SuffixSettings& s) { s.suffix = "code"; });
    // JoinedLoader takes no settings, so the edit for SuffixSettings has nothing to act on. The
    // load must go through as if it had not been given.
    const Handle<Joined> mismatched = server.load_with_settings<Joined, SuffixSettings>(AssetPath("joined.txt"), [](SuffixSettings&) {});
    const Handle<Suffixed> added = server.add(Suffixed{"made"});
    EXPECT_TRUE(added.is_strong());
    // The pointer is there but the optional behind it is empty: the handle is strong, yet its
    // asset came from no path.
    ASSERT_NE(added.path(), nullptr);
    EXPECT_FALSE(added.path()->has_value());
    ASSERT_TRUE(std::holds_alternative<Loaded>(rig.settle(edited)));
    ASSERT_TRUE(std::holds_alternative<Loaded>(rig.settle(mismatched)));
    ASSERT_TRUE(std::holds_alternative<Loaded>(rig.settle(added)));
    const auto& suffixed = rig.app.world().resource<Assets<Suffixed>>();
    // The meta file gives suffix "m" with repeat 2, then the edit changes only the suffix, so
    // "code" appears twice.
    EXPECT_EQ(suffixed.get(edited.id())->text, "b+code+code");
    EXPECT_EQ(suffixed.get(added.id())->text, "made");
    // Ends in the raw "b" of meta.txt. A dependency read as bytes does not pass through
    // SuffixLoader.
    EXPECT_EQ(rig.app.world().resource<Assets<Joined>>().get(mismatched.id())->text, "meta.txt+b");
}

// Covers what counts as existing and what counts as a regular file. A directory and a fifo exist,
// but neither is a regular file.
TEST(FileAssetReader, ExistsWithoutOpeningAndOpensAFifoWithoutWaiting) {
    Files files;
    files.write("dir/a.txt", "abc");
    ASSERT_EQ(::mkfifo((files.root() / "pipe").c_str(), 0600), 0);
    const FileAssetReader reader(files.root());
    struct Case {
        fs::path path;
        // "dir/a.txt/inner" treats a file as a directory and must give false rather than an error.
        // Absolute paths are used as they are, since joining one to the root replaces the root.
        bool exists;
    } cases[] = {{"dir/a.txt", true}, {"dir", true}, {"missing.txt", false}, {"dir/a.txt/inner", false},
                 {files.root() / "dir/a.txt", true}, {files.root() / "missing.txt", false}, {"pipe", true}};
    for (const Case& c : cases) EXPECT_EQ(reader.exists(c.path), c.exists) << c.path;
    EXPECT_TRUE(reader.read("dir/a.txt")->is_regular_file());
    // No writer holds the fifo: a blocking open would never return.
    EXPECT_FALSE(reader.read("pipe")->is_regular_file());
    EXPECT_FALSE(reader.read("dir")->is_regular_file());
    EXPECT_EQ(text_of(reader.read("dir/a.txt")->read_to_end()), "abc");
}

TEST(FileAssetReader, OnlyARegularFileIsReadAfterLinksAreFollowed) {
    Files files;
    files.write("a.txt", "abc");
    ASSERT_EQ(::mkfifo((files.root() / "pipe").c_str(), 0600), 0);
    // /dev/zero never reaches an end, so reading it to the end would not return. The link has to
    // be judged by its target.
    fs::create_symlink("/dev/zero", files.root() / "zero");
    fs::create_symlink(files.root() / "pipe", files.root() / "to-pipe");
    fs::create_directories(files.root() / "dir");
    const FileAssetReader reader(files.root());
    for (const char* name : {"pipe", "zero", "to-pipe", "dir"}) {
        const fs::path full = files.root() / name;
        try {
            // Opening such a path succeeds, as the test above shows for the fifo and the
            // directory, so it is read_to_end that has to refuse.
            reader.read(name)->read_to_end();
            ADD_FAILURE() << name << " was read";
        } catch (const AssetReaderError& e) {
            // The message names the path that was asked for, so a link is reported under its own
            // name and not its target's.
            EXPECT_EQ(std::string(e.what()), "`" + full.string() + "` is not a regular file");
        }
    }
    // Links as such are allowed: this one leads to a regular file and is read normally.
    fs::create_symlink(files.root() / "a.txt", files.root() / "to-a");
    EXPECT_EQ(text_of(reader.read("to-a")->read_to_end()), "abc");
}

// The paths in the table need not exist, so the result comes from the path text and the current
// directory alone. Relative roots are resolved against that directory, "." and ".." are folded
// away, and an absolute path ignores the root.
TEST(FileAssetReader, LocalPathIsTheAbsoluteNormalisedFileBelowTheRoot) {
    const fs::path cwd = fs::current_path();
    const struct {
        fs::path root, path, local;
    } cases[] = {
        {"/data/assets", "scenes/../robots/a.json", "/data/assets/robots/a.json"},
        {"assets", "robots/./a.json", cwd / "assets/robots/a.json"},
        {"assets", "/elsewhere/b.urdf", "/elsewhere/b.urdf"},
        {"../up", "c.stl", (cwd.parent_path() / "up/c.stl")},
    };
    for (const auto& c : cases) EXPECT_EQ(FileAssetReader(c.root).local_path(c.path), c.local) << c.root << " " << c.path;
    // A source of no local files names none.
    struct Memory final : AssetReader {
        std::unique_ptr<Reader> read(const fs::path& path) const override { throw AssetReaderError(AssetReaderError::NotFound{path}); }
    };
    EXPECT_EQ(Memory().local_path("a.json"), std::nullopt);
}

TEST(AssetPath, ParsesSourceAndLabel) {
    struct Case {
        const char* text;
        std::optional<std::string> source;
        const char* path;
        std::optional<std::string> label;
    };
    const Case cases[] = {
        {"a/b.png", std::nullopt, "a/b.png", std::nullopt},
        {"remote://a/b.png", "remote", "a/b.png", std::nullopt},
        {"a.gltf#Mesh0", std::nullopt, "a.gltf", "Mesh0"},
        {"src://x.gltf#Scene0", "src", "x.gltf", "Scene0"},
        {"/abs/x.json", std::nullopt, "/abs/x.json", std::nullopt},
    };
    for (const Case& c : cases) {
        const AssetPath path = AssetPath::parse(c.text);
        EXPECT_EQ(path.source().name(), c.source) << c.text;
        EXPECT_EQ(path.path(), fs::path(c.path)) << c.text;
        EXPECT_EQ(path.label(), c.label) << c.text;
        // Writing the path out again must give the exact input, so no part is lost or changed in
        // parsing.
        EXPECT_EQ(path.to_string(), c.text);
    }
    // A path from a file path is taken literally.
    EXPECT_EQ(AssetPath(fs::path("odd://name#x")).path(), fs::path("odd://name#x"));
    EXPECT_EQ(AssetPath("scene.tsdb").extension(), "tsdb");
}

}  // namespace
}  // namespace render_platform::app
