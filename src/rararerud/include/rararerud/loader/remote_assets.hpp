#pragma once

// File reads handed to a host: the host starts each read under a handle of
// its own, and a batch polls the handles until every file has arrived or
// failed. Polling never blocks, so the host stays free while files load.

#include <common_compiler/file_source.hpp>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

namespace rararerud::loader {

/// The host's file requests: `load` starts reading `path` and returns the
/// handle under which its bytes will be available.
template <class H>
class RemoteAssetServer {
public:
    virtual ~RemoteAssetServer() = default;
    virtual H load(const std::filesystem::path& path) = 0;
};

/// The file is still being read.
struct NotYet {};

template <class E>
using TakeResult = std::variant<common_compiler::Bytes, NotYet, E>;

/// The host hands over a finished read: its bytes (once), or its error.
template <class H, class E>
class AssetOwner {
public:
    virtual ~AssetOwner() = default;
    virtual TakeResult<E> take(const H& handle) = 0;
};

/// Requests of one batch, polled once per frame.
template <class H, class E, class Hash = std::hash<H>>
class BatchBinaryRequester {
public:
    using Pending = std::unordered_map<H, std::filesystem::path, Hash>;

    /// What every settled request gave, by path.
    struct Outcome {
        std::map<std::filesystem::path, common_compiler::Bytes> loaded;
        std::map<std::filesystem::path, E> failed;
    };

    /// Asks `server` for `path`; a path the server answers with a handle it
    /// already gave replaces the earlier path, so the file is read once.
    void request(RemoteAssetServer<H>& server, const std::filesystem::path& path) {
        pending_.insert_or_assign(server.load(path), path);
    }

    /// Takes each pending handle once; the outcome when nothing is pending any
    /// more (the batch is then empty), otherwise nothing.
    std::optional<Outcome> poll(AssetOwner<H, E>& owner) {
        for (auto& [handle, path] : pending_) {
            TakeResult<E> taken = owner.take(handle);
            if (auto* bytes = std::get_if<common_compiler::Bytes>(&taken)) {
                loaded_.insert_or_assign(std::move(path), std::move(*bytes));
            } else if (auto* error = std::get_if<E>(&taken)) {
                failed_.insert_or_assign(std::move(path), std::move(*error));
            } else {
                still_pending_.emplace(handle, std::move(path));
            }
        }
        pending_.clear();
        std::swap(pending_, still_pending_);
        if (!pending_.empty()) return std::nullopt;
        return Outcome{std::exchange(loaded_, {}), std::exchange(failed_, {})};
    }

    const Pending& pending() const noexcept { return pending_; }

private:
    Pending pending_;
    Pending still_pending_;
    std::map<std::filesystem::path, common_compiler::Bytes> loaded_;
    std::map<std::filesystem::path, E> failed_;
};

}  // namespace rararerud::loader
