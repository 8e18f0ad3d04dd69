#pragma once

// The asset server: typed loads by path from named sources. `load<T>(path)`
// returns a strong handle at once (the same handle while one for that path
// lives) and runs the load on the shared worker pool; the result is applied
// in `First` of a later frame: the value enters `Assets<T>` and the load
// state becomes Loaded in the same step, or the state becomes Failed with
// the loader's error text and an `AssetLoadFailedEvent<T>` is sent. A load
// is never seen half applied.
//
// The loader is chosen by asset type and, when the type has several
// loaders, by the path's last extension. A loader reads further files
// through its `LoadContext`, from the same or another source; each is
// recorded as a dependency of the asset being loaded.
//
// A loader with settings (`AssetLoaderWithSettings`) gets them from the
// asset's meta file, the file's name with ".meta" appended, when there is
// one, else its defaults; `load_with_settings` edits those before the load.

#include <render_platform/app/asset_id.hpp>
#include <render_platform/app/asset_io.hpp>
#include <render_platform/app/asset_path.hpp>
#include <render_platform/app/assets.hpp>
#include <render_platform/app/event.hpp>
#include <render_platform/app/handle.hpp>
#include <render_platform/app/world.hpp>

#include <vorrik_utils/error.hpp>
#include <vorrik_utils/type_key.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace render_platform::app {

class AssetLoadError : public vorrik_utils::Error {
public:
    AssetLoadError(AssetPath path, const std::string& message, std::exception_ptr cause)
        : vorrik_utils::Error(message), path_(std::move(path)), cause_(std::move(cause)) {}
    const AssetPath& path() const noexcept { return path_; }
    /// The exception the loader (or reader) threw, when there was one.
    const std::exception_ptr& cause() const noexcept { return cause_; }

private:
    AssetPath path_;
    std::exception_ptr cause_;
};

struct NotLoaded {};
struct Loading {};
struct Loaded {};
struct Failed {
    std::shared_ptr<const AssetLoadError> error;
};
using LoadState = std::variant<NotLoaded, Loading, Loaded, Failed>;

template <class T>
struct AssetLoadFailedEvent {
    AssetId<T> id;
    AssetPath path;
    std::shared_ptr<const AssetLoadError> error;
};

/// A path named a source the server does not have.
class MissingAssetSource : public vorrik_utils::Error {
public:
    explicit MissingAssetSource(const std::string& name)
        : vorrik_utils::Error("Asset Source '" + name + "' does not exist") {}
};

/// Which paths a load may name: any (Allow), or only relative paths that stay
/// below their source's root (Forbid, the default).
enum class UnapprovedPathMode : std::uint8_t { Allow, Forbid };

class AssetServer;

/// What a loader sees of the server while it loads one asset.
class LoadContext {
public:
    LoadContext(const AssetServer& server, AssetPath path);
    const AssetPath& path() const noexcept { return path_; }
    const AssetServer& asset_server() const noexcept { return *server_; }

    /// The whole file at `path` (in the source it names), recorded as a
    /// dependency of this load. Throws `AssetReaderError` or
    /// `MissingAssetSource`.
    Bytes read_asset_bytes(const AssetPath& path);
    const std::vector<AssetPath>& dependencies() const noexcept { return dependencies_; }

private:
    const AssetServer* server_;
    AssetPath path_;
    std::vector<AssetPath> dependencies_;
};

/// A loader of assets of type T. Runs on worker threads, several loads at a
/// time: it keeps no mutable state. It fails by throwing.
template <class T>
class AssetLoader {
public:
    using Asset = T;
    virtual ~AssetLoader() = default;
    /// The extensions it serves ("" for none: it serves by type alone).
    virtual std::vector<std::string> extensions() const { return {}; }
    virtual T load(Reader& reader, LoadContext& context) const = 0;
};

/// A loader of assets of type T whose loads take settings of type S.
template <class T, class S>
class AssetLoaderWithSettings {
public:
    using Asset = T;
    using Settings = S;
    virtual ~AssetLoaderWithSettings() = default;
    virtual std::vector<std::string> extensions() const { return {}; }
    virtual S default_settings() const { return S{}; }
    /// The settings a meta file holds; throws on one it cannot read.
    virtual S read_meta(std::string_view text) const = 0;
    virtual T load(Reader& reader, const S& settings, LoadContext& context) const = 0;
};

namespace asset_detail {

/// An edit of a load's settings, of the settings type `type`; `key` names
/// what it sets, so that loads of one path under different edits are
/// different assets.
struct SettingsEdit {
    vorrik_utils::TypeKey type;
    std::function<void(void*)> apply;
    std::string key;
};

/// The text of the asset's meta file, or none when it has none. Throws
/// `AssetReaderError` for a failure other than a missing file.
std::optional<std::string> read_meta_text(const LoadContext& context);
/// Logs that an edit of another settings type was ignored.
void warn_settings_mismatch(const AssetPath& path, std::string_view wanted, std::string_view given);

class LoadedAsset {
public:
    virtual ~LoadedAsset() = default;
    virtual void insert_into(World& world, const AssetIdValue& id) = 0;
};

template <class T>
class TypedLoadedAsset final : public LoadedAsset {
public:
    explicit TypedLoadedAsset(T value) : value_(std::move(value)) {}
    void insert_into(World& world, const AssetIdValue& id) override {
        const AssetId<T> typed = std::visit([](const auto& raw) { return AssetId<T>(raw); }, id);
        world.resource_mut<Assets<T>>().write().insert(typed, std::move(value_));
    }

private:
    T value_;
};

class ErasedLoader {
public:
    virtual ~ErasedLoader() = default;
    virtual vorrik_utils::TypeKey asset_type() const noexcept = 0;
    virtual const std::vector<std::string>& extensions() const noexcept = 0;
    virtual std::unique_ptr<LoadedAsset> load(Reader& reader, LoadContext& context, const SettingsEdit* edit) const = 0;
};

template <class L>
class LoaderAdapter final : public ErasedLoader {
public:
    using T = typename L::Asset;
    explicit LoaderAdapter(L loader) : loader_(std::move(loader)), extensions_(loader_.extensions()) {}
    vorrik_utils::TypeKey asset_type() const noexcept override { return vorrik_utils::type_key<T>(); }
    const std::vector<std::string>& extensions() const noexcept override { return extensions_; }
    std::unique_ptr<LoadedAsset> load(Reader& reader, LoadContext& context, const SettingsEdit* edit) const override {
        if (edit != nullptr) warn_settings_mismatch(context.path(), "none", edit->type.name);
        return std::make_unique<TypedLoadedAsset<T>>(loader_.load(reader, context));
    }

private:
    L loader_;
    std::vector<std::string> extensions_;
};

template <class L>
class SettingsLoaderAdapter final : public ErasedLoader {
public:
    using T = typename L::Asset;
    using S = typename L::Settings;
    explicit SettingsLoaderAdapter(L loader) : loader_(std::move(loader)), extensions_(loader_.extensions()) {}
    vorrik_utils::TypeKey asset_type() const noexcept override { return vorrik_utils::type_key<T>(); }
    const std::vector<std::string>& extensions() const noexcept override { return extensions_; }
    std::unique_ptr<LoadedAsset> load(Reader& reader, LoadContext& context, const SettingsEdit* edit) const override {
        const std::optional<std::string> meta = read_meta_text(context);
        S settings = meta ? loader_.read_meta(*meta) : loader_.default_settings();
        if (edit != nullptr) {
            if (edit->type == vorrik_utils::type_key<S>()) {
                edit->apply(&settings);
            } else {
                warn_settings_mismatch(context.path(), vorrik_utils::type_key<S>().name, edit->type.name);
            }
        }
        return std::make_unique<TypedLoadedAsset<T>>(loader_.load(reader, settings, context));
    }

private:
    L loader_;
    std::vector<std::string> extensions_;
};

using SendFailed = void (*)(World&, const AssetIdValue&, const AssetPath&, std::shared_ptr<const AssetLoadError>);

template <class T>
void send_failed(World& world, const AssetIdValue& id, const AssetPath& path, std::shared_ptr<const AssetLoadError> error) {
    if (Mut<Events<AssetLoadFailedEvent<T>>> events = world.get_resource_mut<Events<AssetLoadFailedEvent<T>>>()) {
        const AssetId<T> typed = std::visit([](const auto& raw) { return AssetId<T>(raw); }, id);
        events.write().send(AssetLoadFailedEvent<T>{typed, path, std::move(error)});
    }
}

}  // namespace asset_detail

/// A resource; copies share one server, safe to use from any thread. When
/// the last copy made from the constructor goes, the loads still queued are
/// dropped unrun and the running ones are waited for, so that no load
/// outlives the application that asked for it.
class AssetServer {
public:
    AssetServer(std::shared_ptr<AssetReader> default_source, UnapprovedPathMode mode);

    template <class T>
    Handle<T> load(const AssetPath& path) const {
        return Handle<T>::strong(load_erased(vorrik_utils::type_key<T>(), path));
    }
    template <class T>
    Handle<T> load(std::string_view text) const {
        return load<T>(AssetPath::parse(text));
    }
    /// Like `load`, with `edit` applied to the settings the loader would use;
    /// a loader of another settings type ignores it with a warning. Loads of
    /// one path share a handle while their `key`s (what the edit sets, as
    /// text) are equal: the same file read as colour and as data is two
    /// assets.
    template <class T, class S>
    Handle<T> load_with_settings(const AssetPath& path, std::function<void(S&)> edit, std::string key = {}) const {
        auto erased = std::make_shared<const asset_detail::SettingsEdit>(asset_detail::SettingsEdit{
            vorrik_utils::type_key<S>(), [edit = std::move(edit)](void* settings) { edit(*static_cast<S*>(settings)); }, std::move(key)});
        return Handle<T>::strong(load_erased(vorrik_utils::type_key<T>(), path, std::move(erased)));
    }

    /// Hands `value` over as a new asset, already loaded: the handle is valid
    /// at once and the value enters `Assets<T>` in the next `First`.
    template <class T>
    Handle<T> add(T value) const {
        return Handle<T>::strong(
            add_erased(vorrik_utils::type_key<T>(), std::make_unique<asset_detail::TypedLoadedAsset<T>>(std::move(value))));
    }

    /// The state of a load, or nothing when the server has no record of it.
    std::optional<LoadState> get_load_state(const UntypedAssetId& id) const;
    template <class T>
    std::optional<LoadState> get_load_state(const Handle<T>& handle) const {
        return get_load_state(handle.id().untyped());
    }

    /// The further files the asset's loader read.
    std::vector<AssetPath> get_loader_dependencies(const UntypedAssetId& id) const;

    void add_source(std::string name, std::shared_ptr<AssetReader> reader) const;
    /// Throws `MissingAssetSource`.
    std::shared_ptr<AssetReader> get_source(const AssetSourceId& source) const;

    template <class L>
    void register_loader(L loader) const {
        if constexpr (requires { typename L::Settings; }) {
            add_loader(std::make_shared<asset_detail::SettingsLoaderAdapter<L>>(std::move(loader)));
        } else {
            add_loader(std::make_shared<asset_detail::LoaderAdapter<L>>(std::move(loader)));
        }
    }

    /// Lets the server make handles of T from the store's provider.
    template <class T>
    void register_asset(const Assets<T>& assets) const {
        add_type(vorrik_utils::type_key<T>(), assets.provider(), &asset_detail::send_failed<T>);
    }

    /// Applies every finished load (the `First` step).
    void apply_completed(World& world) const;
    /// Drops the server's record of an asset whose handles are gone.
    void forget(const UntypedAssetId& id) const;

    struct Inner;
    struct Lifetime;

private:
    /// A copy for the loads' own use: it does not keep the server open.
    explicit AssetServer(std::shared_ptr<Inner> inner) : inner_(std::move(inner)) {}
    std::shared_ptr<const StrongHandle> load_erased(vorrik_utils::TypeKey type, const AssetPath& path,
                                                    std::shared_ptr<const asset_detail::SettingsEdit> edit = nullptr) const;
    std::shared_ptr<const StrongHandle> add_erased(vorrik_utils::TypeKey type, std::unique_ptr<asset_detail::LoadedAsset> asset) const;
    void add_loader(std::shared_ptr<const asset_detail::ErasedLoader> loader) const;
    void add_type(vorrik_utils::TypeKey type, std::shared_ptr<HandleProvider> provider, asset_detail::SendFailed send_failed) const;

    std::shared_ptr<Inner> inner_;
    std::shared_ptr<const Lifetime> lifetime_;
};

}  // namespace render_platform::app
