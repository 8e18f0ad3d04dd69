#pragma once

#include <vorrik_log/facade/filter.hpp>
#include <vorrik_log/facade/subscriber.hpp>

#include <vorrik_utils/error.hpp>

#include <memory>

namespace vorrik_log::facade {

/// The filter layer behind a `ReloadHandle` no longer exists.
class ReloadError : public vorrik_utils::Error {
public:
    using vorrik_utils::Error::Error;
};

class ReloadLayer;

/// Replaces the filter of a `ReloadLayer` without keeping the layer alive.
class ReloadHandle {
public:
    ReloadHandle() = default;

    /// Throws `ReloadError` when the layer is gone.
    void reload(Filter filter) const;

private:
    friend class ReloadLayer;
    struct State;
    explicit ReloadHandle(std::weak_ptr<State> state) : state_(std::move(state)) {}

    std::weak_ptr<State> state_;
};

/// A filter that can be replaced while events flow. Events below every
/// directive's level are refused without taking the lock.
class ReloadLayer final : public Layer {
public:
    explicit ReloadLayer(Filter filter);

    ReloadHandle handle() const { return ReloadHandle(state_); }

    bool enabled(const Event& event) const override;

private:
    std::shared_ptr<ReloadHandle::State> state_;
};

}  // namespace vorrik_log::facade
