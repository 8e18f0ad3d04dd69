#pragma once

// Client assets mirrored on the service: reference-counted handles, a
// modification status per id, and the commands that carry the changes.

#include <vorrik_render/asset/image.hpp>
#include <vorrik_render/command.hpp>

#include <render_platform/app/channel.hpp>

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>

namespace vorrik_render::asset {

template <class A>
struct Id {
    std::uint64_t id = 0;
    friend bool operator==(const Id&, const Id&) = default;
    std::string debug() const { return fmt::format("Id {{ id: {} }}", id); }
};

/// The last client handle of an asset was released.
template <class A>
struct DropEvent {
    std::uint64_t id = 0;
};

/// The shared record of a handle; its release announces the drop.
template <class A>
class HandleInner {
public:
    HandleInner(render_platform::app::channel::Sender<DropEvent<A>> drop_tx, std::uint64_t id)
        : drop_tx_(std::move(drop_tx)), id_(id) {}
    HandleInner(const HandleInner&) = delete;
    HandleInner& operator=(const HandleInner&) = delete;
    ~HandleInner() { (void)drop_tx_.send(DropEvent<A>{id_}); }
    std::uint64_t id() const noexcept { return id_; }

private:
    render_platform::app::channel::Sender<DropEvent<A>> drop_tx_;
    std::uint64_t id_;
};

template <class A>
using Handle = std::shared_ptr<HandleInner<A>>;

enum class ModifyStatus : std::uint8_t { Add, Update, Remove };

template <class A>
class AssetSet {
public:
    AssetSet() {
        auto [tx, rx] = render_platform::app::channel::unbounded<DropEvent<A>>();
        drop_tx_.emplace(std::move(tx));
        drop_rx_.emplace(std::move(rx));
    }

    /// Stores `asset` under a new id; it reaches the service at the next sync.
    Handle<A> add(A asset) {
        const std::uint64_t id = insert(std::move(asset));
        statuses_[id] = ModifyStatus::Add;
        return std::make_shared<HandleInner<A>>(*drop_tx_, id);
    }

    /// Stores `asset` under a new id that the service fills by itself.
    Handle<A> add_untracked(A asset) {
        return std::make_shared<HandleInner<A>>(*drop_tx_, insert(std::move(asset)));
    }

    const A* get(std::uint64_t id) const {
        const auto found = assets_.find(id);
        return found == assets_.end() ? nullptr : &found->second;
    }

    /// Marks the asset updated unless it is still to be created.
    A* get_mut(std::uint64_t id) {
        const auto found = assets_.find(id);
        if (found == assets_.end()) return nullptr;
        statuses_.try_emplace(id, ModifyStatus::Update);
        return &found->second;
    }

    /// Applies the drops received so far; an asset the service never saw
    /// is forgotten without a command.
    void drain_drops() {
        for (;;) {
            auto event = drop_rx_->try_recv();
            const DropEvent<A>* dropped = std::get_if<DropEvent<A>>(&event);
            if (dropped == nullptr) return;
            assets_.erase(dropped->id);
            const auto status = statuses_.find(dropped->id);
            if (status != statuses_.end() && status->second == ModifyStatus::Add) {
                statuses_.erase(status);
            } else {
                statuses_[dropped->id] = ModifyStatus::Remove;
            }
        }
    }

    std::map<std::uint64_t, ModifyStatus> take_statuses() { return std::exchange(statuses_, {}); }
    std::size_t len() const noexcept { return assets_.size(); }

private:
    std::uint64_t insert(A asset) {
        const std::uint64_t id = next_id_++;
        assets_.insert_or_assign(id, std::move(asset));
        return id;
    }

    // Optional only so the set can be built before its channel.
    std::optional<render_platform::app::channel::Sender<DropEvent<A>>> drop_tx_;
    std::optional<render_platform::app::channel::Receiver<DropEvent<A>>> drop_rx_;
    std::unordered_map<std::uint64_t, A> assets_;
    std::map<std::uint64_t, ModifyStatus> statuses_;
    std::uint64_t next_id_ = 0;
};

/// One change of one image on the service.
class RenderAssetCommand {
public:
    virtual ~RenderAssetCommand() = default;
    virtual void apply(render_platform::app::World& world) = 0;
};

template <class A>
struct CreateAsset final : RenderAssetCommand {
    CreateAsset(A asset, Id<A> id) : asset(std::move(asset)), id(id) {}
    void apply(render_platform::app::World& world) override;
    A asset;
    Id<A> id;
};

template <class A>
struct UpdateAsset final : RenderAssetCommand {
    UpdateAsset(A asset, Id<A> id) : asset(std::move(asset)), id(id) {}
    void apply(render_platform::app::World& world) override;
    A asset;
    Id<A> id;
};

template <class A>
struct RemoveAsset final : RenderAssetCommand {
    explicit RemoveAsset(Id<A> id) : id(id) {}
    void apply(render_platform::app::World& world) override;
    Id<A> id;
};

/// The asset changes of one sync, applied in list order.
struct AssetCommands final : command::SyncCommand {
    std::vector<std::unique_ptr<RenderAssetCommand>> commands;
    void apply(render_platform::app::World& world) override;
};

/// Turns the image set's drops and statuses into one `AssetCommands`.
struct ImageAssetSyncSystem final : framework::system::ClientSystem {
    void flush(framework::state::ClientStateRegistry& states, command::CommandList& out) const override;
};

using ImageAssetSet = AssetSet<image::Image>;

}  // namespace vorrik_render::asset
