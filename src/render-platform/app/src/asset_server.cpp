/*
 * Hands out a strong handle at once, loads the asset on the thread pool and puts the result into
 * the world later. `load_erased` records the asset as `Loading` and spawns a job; the job appends
 * its outcome to `completed`, and `apply_completed` moves that into the world and settles the
 * state. The shared state lives in one `Inner` behind a mutex, which is released while files are
 * read and while the world is changed. Types must be registered before their assets are loaded or
 * added. When the last owner goes, the server closes and normally waits for its jobs.
 */
#include <render_platform/app/asset_server.hpp>

#include <vorrik_log/log.hpp>
#include <vorrik_utils/path.hpp>
#include <vorrik_utils/thread_pool.hpp>

#include <fmt/format.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace render_platform::app {

// State shared by the server and its jobs. `mutex` guards what changes after construction, except
// that `applying` is walked without the lock by `apply_completed`.
struct AssetServer::Inner {
    // What is needed per asset type: `provider` reserves indices and makes handles, and
    // `send_failed` announces a failed load to the world.
    struct TypeRecord {
        std::shared_ptr<HandleProvider> provider;
        asset_detail::SendFailed send_failed;
    };
    // Exists from the moment a handle is made until `forget`. A missing entry tells
    // `apply_completed` that nobody wants the result any more.
    struct Info {
        LoadState state;
        AssetPath path;
        std::vector<AssetPath> dependencies;
        /// Its entry in `by_path`.
        std::string key;
    };
    // Outcome waiting for `apply_completed`. Refusals and failed loads carry `error` and no
    // `asset`; a failing insertion into the world sets `error` later.
    struct Completed {
        UntypedAssetId id;
        std::unique_ptr<asset_detail::LoadedAsset> asset;
        std::shared_ptr<const AssetLoadError> error;
        std::vector<AssetPath> dependencies;
    };

    mutable std::mutex mutex;
    UnapprovedPathMode mode;
    std::shared_ptr<AssetReader> default_source;
    std::map<std::string, std::shared_ptr<AssetReader>, std::less<>> sources;
    std::unordered_map<std::size_t, TypeRecord> types;
    std::vector<std::shared_ptr<const asset_detail::ErasedLoader>> loaders;
    std::unordered_map<UntypedAssetId, Info, AssetIdHash> infos;
    // Keyed by type index as well as text, so one file loaded as two asset types gets two handles.
    // The pointers are weak so that this cache does not keep assets alive.
    std::map<std::pair<std::size_t, std::string>, std::weak_ptr<const StrongHandle>> by_path;
    std::vector<Completed> completed;
    // The batch being applied. It is a member rather than a local so that its storage is reused
    // when it is swapped with `completed`.
    std::vector<Completed> applying;
    /// Loads queued on the pool or running there.
    std::size_t in_flight = 0;
    /// Set when the last owning copy went; loads that start later do nothing.
    bool closed = false;
    std::condition_variable settled;
};

// Its destructor is what shuts the server down, so it has to be held only by owners and not by the
// jobs, which hold `Inner` directly.
struct AssetServer::Lifetime {
    std::shared_ptr<Inner> inner;
    ~Lifetime();
};

namespace {

/// Counts a queued load as in flight until its job is gone, captures and
/// all: a drop that waits for it then leaves nothing of it behind.
class InFlight {
public:
    explicit InFlight(std::shared_ptr<AssetServer::Inner> inner) : inner_(std::move(inner)) {}
    // Leaves `inner_` null in the source, and the destructor skips null, so a load moved into its
    // job is counted down once.
    InFlight(InFlight&&) noexcept = default;
    InFlight& operator=(InFlight&&) = delete;
    ~InFlight() {
        if (!inner_) return;
        // `inner_` is released only after this guard has unlocked, so the mutex outlives its use
        // even if this was the last reference.
        const std::lock_guard finished(inner_->mutex);
        --inner_->in_flight;
        inner_->settled.notify_all();
    }

private:
    std::shared_ptr<AssetServer::Inner> inner_;
};

}  // namespace

// Closing under the lock makes jobs that have not started yet return early; those already running
// finish first. The wait tests the count itself, so a job that ends between `unlock` and `lock` is
// not missed.
AssetServer::Lifetime::~Lifetime() {
    std::unique_lock lock(inner->mutex);
    inner->closed = true;
    if (inner->in_flight == 0) return;
    // A worker of the pool waiting here could hold the very worker its
    // loads need.
    lock.unlock();
    if (vorrik_utils::thread_pool::native::thread_pool().is_worker()) return;
    lock.lock();
    inner->settled.wait(lock, [&] { return inner->in_flight == 0; });
}

namespace {

/// A relative path that does not climb above its source's root.
bool is_approved(const std::filesystem::path& path) {
    // An absolute path would ignore the root when joined to it. For the rest, normalizing is
    // relied on to leave a climb as a leading "..", so "../x.png" is refused.
    if (path.is_absolute()) return false;
    const std::filesystem::path normal = vorrik_utils::path::normalize_path(path);
    return normal.empty() || *normal.begin() != "..";
}

}  // namespace

// Keeps a plain pointer to `server`, which must outlive the context; a load job holds both on its
// stack, with the server declared first.
LoadContext::LoadContext(const AssetServer& server, AssetPath path) : server_(&server), path_(std::move(path)) {}

Bytes LoadContext::read_asset_bytes(const AssetPath& path) {
    // Noted before the read and without removing duplicates: reading one path twice lists it
    // twice. The list reaches the asset's info only if the whole load succeeds.
    dependencies_.push_back(path);
    return server_->get_source(path.source())->read(path.path())->read_to_end();
}

AssetServer::AssetServer(std::shared_ptr<AssetReader> default_source, UnapprovedPathMode mode)
    : inner_(std::make_shared<Inner>()), lifetime_(new Lifetime{inner_}) {
    inner_->default_source = std::move(default_source);
    inner_->mode = mode;
}

// Replaces a source of the same name. Loads already queued keep the reader they were given.
void AssetServer::add_source(std::string name, std::shared_ptr<AssetReader> reader) const {
    const std::lock_guard lock(inner_->mutex);
    inner_->sources.insert_or_assign(std::move(name), std::move(reader));
}

// Returns a shared pointer so that callers can read without the lock, even if the source is
// replaced meanwhile. Throws `MissingAssetSource` for an unknown name.
std::shared_ptr<AssetReader> AssetServer::get_source(const AssetSourceId& source) const {
    const std::lock_guard lock(inner_->mutex);
    if (source.is_default()) return inner_->default_source;
    const auto found = inner_->sources.find(*source.name());
    if (found == inner_->sources.end()) throw MissingAssetSource(*source.name());
    return found->second;
}

void AssetServer::add_loader(std::shared_ptr<const asset_detail::ErasedLoader> loader) const {
    const std::lock_guard lock(inner_->mutex);
    inner_->loaders.push_back(std::move(loader));
}

// Has to run before the first load or add of this type, both of which panic without a record.
void AssetServer::add_type(vorrik_utils::TypeKey type, std::shared_ptr<HandleProvider> provider,
                           asset_detail::SendFailed send_failed) const {
    const std::lock_guard lock(inner_->mutex);
    inner_->types.insert_or_assign(type.index, Inner::TypeRecord{std::move(provider), send_failed});
}

namespace asset_detail {

std::optional<std::string> read_meta_text(const LoadContext& context) {
    std::filesystem::path meta = context.path().path();
    // Appends to the file name instead of adding a component: "a.png" becomes "a.png.meta".
    meta += ".meta";
    try {
        // Goes to the source directly, not through `read_asset_bytes`, so the meta file is not
        // listed as a dependency. Only its absence gives an empty result; other errors are
        // rethrown and fail the load.
        const Bytes bytes = context.asset_server().get_source(context.path().source())->read(meta)->read_to_end();
        return std::string(bytes.begin(), bytes.end());
    } catch (const AssetReaderError& e) {
        if (e.is_not_found()) return std::nullopt;
        throw;
    }
}

void warn_settings_mismatch(const AssetPath& path, std::string_view wanted, std::string_view given) {
    vorrik_log::warn("render_platform::app", "Asset settings for {} are of type {}, but the loader expected {}; the settings are ignored",
                     path.to_string(), given, wanted);
}

}  // namespace asset_detail

// Returns the live handle for the same type, path and edit key if there is one, whatever its
// state, so a failed asset is not retried while its handle lives. Otherwise it makes a new handle
// and queues a load. Refusals and load errors do not throw here: the caller gets a handle that
// later turns `Failed`. A type without a store panics.
std::shared_ptr<const StrongHandle> AssetServer::load_erased(vorrik_utils::TypeKey type, const AssetPath& path,
                                                             std::shared_ptr<const asset_detail::SettingsEdit> edit) const {
    std::unique_lock lock(inner_->mutex);
    const auto record = inner_->types.find(type.index);
    if (record == inner_->types.end()) {
        vorrik_utils::panic("asset type {} has no store: call init_asset for it", type.name);
    }
    // The edit's key apart from the path by a byte no path text holds.
    const std::pair<std::size_t, std::string> key{type.index, edit != nullptr && !edit->key.empty() ? path.to_string() + '\0' + edit->key
                                                                                                    : path.to_string()};
    if (const auto known = inner_->by_path.find(key); known != inner_->by_path.end()) {
        // An expired entry counts as unknown; it is overwritten below with a handle of a new id.
        if (std::shared_ptr<const StrongHandle> live = known->second.lock()) return live;
    }
    const AssetIndex index = record->second.provider->reserve();
    std::shared_ptr<const StrongHandle> strong = record->second.provider->strong(index, path);
    const UntypedAssetId id = strong->id();
    inner_->by_path.insert_or_assign(key, strong);
    inner_->infos.insert_or_assign(id, Inner::Info{Loading{}, path, {}, key.second});

    // Refusals are applied like any finished load, in `First`.
    const auto refuse = [&](const std::string& message) {
        // Runs with `lock` still held, as pushing to `completed` requires.
        inner_->completed.push_back(Inner::Completed{id, nullptr, std::make_shared<AssetLoadError>(path, message, nullptr), {}});
        return strong;
    };
    // A load asked for while the server is dropped is never queued.
    if (inner_->closed) return refuse(fmt::format("the asset server was dropped before {} could load", path.to_string()));
    if (path.label()) return refuse(fmt::format("labelled sub-assets are not supported: {}", path.to_string()));
    if (inner_->mode == UnapprovedPathMode::Forbid && !is_approved(path.path())) {
        return refuse(fmt::format("asset path {} lies outside the root of its asset source", path.to_string()));
    }
    // A type with a single loader uses it whatever the extension is. With several, the first
    // registered one that serves the extension wins: given one for "png" and one for "ktx2",
    // "a.png" takes the first and "a.tga" is refused.
    std::shared_ptr<const asset_detail::ErasedLoader> loader;
    std::size_t of_type = 0;
    for (const auto& registered : inner_->loaders) {
        if (registered->asset_type() != type) continue;
        ++of_type;
        loader = registered;
    }
    if (of_type == 0) return refuse(fmt::format("no asset loader for asset type {}", type.name));
    if (of_type > 1) {
        // The counting loop left the last loader of the type here, which must not pass for a
        // match.
        loader = nullptr;
        const std::string extension = path.extension();
        for (const auto& registered : inner_->loaders) {
            if (registered->asset_type() != type) continue;
            for (const std::string& served : registered->extensions()) {
                if (served == extension && loader == nullptr) loader = registered;
            }
        }
        if (loader == nullptr) {
            return refuse(fmt::format("no asset loader of asset type {} for the extension \"{}\"", type.name, extension));
        }
    }
    // Looked up here instead of through `get_source`, which would lock the same non-recursive
    // mutex again.
    std::shared_ptr<AssetReader> source;
    if (path.source().is_default()) {
        source = inner_->default_source;
    } else if (const auto found = inner_->sources.find(*path.source().name()); found != inner_->sources.end()) {
        source = found->second;
    } else {
        return refuse(MissingAssetSource(*path.source().name()).what());
    }
    // Counted under the same lock that checked `closed`, so a load is either refused or seen by
    // the closing server, with no gap between.
    ++inner_->in_flight;
    lock.unlock();

    // The count goes down when the job is destroyed, after its captures:
    // `flight` is the job's first member, so it goes last.
    struct Job {
        InFlight flight;
        std::shared_ptr<Inner> inner;
        UntypedAssetId id;
        AssetPath path;
        std::shared_ptr<const asset_detail::ErasedLoader> loader;
        std::shared_ptr<AssetReader> source;
        std::shared_ptr<const asset_detail::SettingsEdit> edit;
    };
    vorrik_utils::thread_pool::native::thread_pool().spawn(
        [job = Job{InFlight(inner_), inner_, id, path, std::move(loader), std::move(source), std::move(edit)}]() noexcept {
            const std::shared_ptr<Inner>& inner = job.inner;
            {
                const std::lock_guard starting(inner->mutex);
                // The asset stays `Loading` and nothing is queued for it; destroying the job still
                // lowers the count.
                if (inner->closed) return;
            }
            Inner::Completed done{job.id, nullptr, nullptr, {}};
            try {
                const AssetServer server(inner);
                LoadContext context(server, job.path);
                const std::unique_ptr<Reader> reader = job.source->read(job.path.path());
                done.asset = job.loader->load(*reader, context, job.edit.get());
                done.dependencies = context.dependencies();
            } catch (...) {
                done.error = std::make_shared<AssetLoadError>(job.path, current_exception_text(), std::current_exception());
            }
            const std::lock_guard finished(inner->mutex);
            inner->completed.push_back(std::move(done));
        });
    return strong;
}

// Sends a ready asset down the same path as a loaded one, so it reads as `Loading` until the next
// `apply_completed`. It has no path and no entry in `by_path`.
std::shared_ptr<const StrongHandle> AssetServer::add_erased(vorrik_utils::TypeKey type,
                                                            std::unique_ptr<asset_detail::LoadedAsset> asset) const {
    const std::lock_guard lock(inner_->mutex);
    const auto record = inner_->types.find(type.index);
    if (record == inner_->types.end()) {
        vorrik_utils::panic("asset type {} has no store: call init_asset for it", type.name);
    }
    std::shared_ptr<const StrongHandle> strong = record->second.provider->strong(record->second.provider->reserve());
    const UntypedAssetId id = strong->id();
    inner_->infos.insert_or_assign(id, Inner::Info{Loading{}, AssetPath{}, {}, {}});
    inner_->completed.push_back(Inner::Completed{id, std::move(asset), nullptr, {}});
    return strong;
}

// Empty for an id that was not issued here or has been forgotten.
std::optional<LoadState> AssetServer::get_load_state(const UntypedAssetId& id) const {
    const std::lock_guard lock(inner_->mutex);
    const auto found = inner_->infos.find(id);
    if (found == inner_->infos.end()) return std::nullopt;
    return found->second.state;
}

// Also empty while the asset is loading or after it failed.
std::vector<AssetPath> AssetServer::get_loader_dependencies(const UntypedAssetId& id) const {
    const std::lock_guard lock(inner_->mutex);
    const auto found = inner_->infos.find(id);
    return found == inner_->infos.end() ? std::vector<AssetPath>{} : found->second.dependencies;
}

// Must not run on two threads at once or from within itself, since `applying` is walked without
// the lock. The lock is taken only around lookups and state changes, because inserting into the
// world and sending failures run outside code that may call back into the server.
void AssetServer::apply_completed(World& world) const {
    {
        const std::lock_guard lock(inner_->mutex);
        // Takes the whole batch at once; loads that finish during the walk wait for the next call.
        std::swap(inner_->applying, inner_->completed);
    }
    for (Inner::Completed& done : inner_->applying) {
        AssetPath path;
        asset_detail::SendFailed send_failed = nullptr;
        {
            const std::lock_guard lock(inner_->mutex);
            const auto info = inner_->infos.find(done.id);
            // Its handles went while it loaded.
            if (info == inner_->infos.end()) continue;
            path = info->second.path;
            send_failed = inner_->types.at(done.id.type.index).send_failed;
        }
        if (done.asset) {
            try {
                done.asset->insert_into(world, done.id.value);
            } catch (...) {
                // An asset that loaded but could not be inserted ends as `Failed`, like one that
                // could not be read.
                done.error = std::make_shared<AssetLoadError>(path, current_exception_text(), std::current_exception());
            }
        }
        {
            const std::lock_guard lock(inner_->mutex);
            Inner::Info& info = inner_->infos.at(done.id);
            if (done.error) {
                info.state = Failed{done.error};
            } else {
                info.state = Loaded{};
                info.dependencies = std::move(done.dependencies);
            }
        }
        if (done.error) {
            // A failed asset leaves its users with their fallbacks; say once which file and why.
            vorrik_log::warn("render_platform::app", "asset {} was not loaded: {}", path.to_string(), done.error->what());
            send_failed(world, done.id.value, path, done.error);
        }
    }
    inner_->applying.clear();
}

void AssetServer::forget(const UntypedAssetId& id) const {
    const std::lock_guard lock(inner_->mutex);
    const auto found = inner_->infos.find(id);
    if (found == inner_->infos.end()) return;
    const auto known = inner_->by_path.find({id.type.index, found->second.key});
    // The same path may have been loaded again since this handle died. The entry then points at
    // the newer live handle and has to stay, or the next load would make a duplicate.
    if (known != inner_->by_path.end() && known->second.expired()) inner_->by_path.erase(known);
    inner_->infos.erase(found);
}

}  // namespace render_platform::app
