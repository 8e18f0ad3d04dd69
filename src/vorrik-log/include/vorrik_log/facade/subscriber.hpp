#pragma once

#include <vorrik_log/facade/event.hpp>

#include <memory>
#include <vector>

namespace vorrik_log::facade {

/// Receives events. `event` is called only for events `enabled` accepted.
class Subscriber {
public:
    virtual ~Subscriber() = default;
    virtual bool enabled(const Event& event) const = 0;
    virtual void event(const Event& event) = 0;
};

/// One stage of a `Stack`: a layer may veto events and sees every event the
/// stack accepts.
class Layer {
public:
    virtual ~Layer() = default;
    virtual bool enabled(const Event&) const { return true; }
    virtual void on_event(const Event&) {}
};

/// Layers innermost first: an event is enabled when every layer accepts it,
/// and accepted events reach the layers in order.
class Stack final : public Subscriber {
public:
    Stack with(std::shared_ptr<Layer> layer) &&;

    bool enabled(const Event& event) const override;
    void event(const Event& event) override;

private:
    std::vector<std::shared_ptr<Layer>> layers_;
};

}  // namespace vorrik_log::facade
