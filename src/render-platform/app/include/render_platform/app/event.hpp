#pragma once

// Buffered events (messages): written during a frame, read by any number of
// readers, each with its own cursor, so every reader sees every event once.
// The buffers turn over once per frame (in `First`): an event stays readable
// in the frame it was sent and the next one, then it is gone, read or not.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace render_platform::app {

template <class E>
class Events {
public:
    void send(E event) {
        newer_.push_back(Instance{next_id_++, std::move(event)});
    }

    /// Drops the events of the frame before last; the storage is reused.
    void update() {
        std::swap(older_, newer_);
        newer_.clear();
        older_start_ = newer_start_;
        newer_start_ = next_id_;
    }

    /// Drops every event.
    void clear() {
        older_.clear();
        newer_.clear();
        older_start_ = newer_start_ = next_id_;
    }

    /// The id the next event will get; a cursor here has read everything.
    std::uint64_t next_id() const noexcept { return next_id_; }
    /// How many events a reader at `cursor` has not read yet.
    std::size_t unread(std::uint64_t cursor) const noexcept {
        const std::uint64_t from = std::max(cursor, older_start_);
        return static_cast<std::size_t>(next_id_ - std::min(from, next_id_));
    }

    /// The events at or after `cursor`, oldest first.
    class Range {
    public:
        Range(const Events& events, std::uint64_t cursor) : events_(events), cursor_(cursor) {}

        class Iterator {
        public:
            using value_type = E;
            using difference_type = std::ptrdiff_t;
            Iterator(const Events* events, std::uint64_t id) : events_(events), id_(id) {}
            const E& operator*() const { return events_->at(id_); }
            Iterator& operator++() {
                ++id_;
                return *this;
            }
            void operator++(int) { ++id_; }
            friend bool operator==(const Iterator& a, const Iterator& b) noexcept { return a.id_ == b.id_; }

        private:
            const Events* events_;
            std::uint64_t id_;
        };

        Iterator begin() const { return Iterator(&events_, std::max(cursor_, events_.older_start_)); }
        Iterator end() const { return Iterator(&events_, events_.next_id_); }

    private:
        const Events& events_;
        std::uint64_t cursor_;
    };

private:
    struct Instance {
        std::uint64_t id;
        E event;
    };

    const E& at(std::uint64_t id) const {
        if (id < newer_start_) return older_[static_cast<std::size_t>(id - older_start_)].event;
        return newer_[static_cast<std::size_t>(id - newer_start_)].event;
    }

    std::vector<Instance> older_;
    std::vector<Instance> newer_;
    std::uint64_t older_start_ = 0;
    std::uint64_t newer_start_ = 0;
    std::uint64_t next_id_ = 0;
};

/// A reader's view of its unread events; reading moves its cursor past them.
template <class E>
class EventReader {
public:
    EventReader(const Events<E>& events, std::uint64_t& cursor) : events_(events), cursor_(cursor) {}

    /// The unread events, oldest first; they count as read from now on.
    typename Events<E>::Range read() {
        const typename Events<E>::Range range(events_, cursor_);
        cursor_ = events_.next_id();
        return range;
    }

    std::size_t len() const noexcept { return events_.unread(cursor_); }
    bool is_empty() const noexcept { return len() == 0; }
    /// Marks every unread event read.
    void clear() noexcept { cursor_ = events_.next_id(); }

private:
    const Events<E>& events_;
    std::uint64_t& cursor_;
};

template <class E>
class EventWriter {
public:
    explicit EventWriter(Events<E>& events) : events_(events) {}
    void send(E event) { events_.send(std::move(event)); }

private:
    Events<E>& events_;
};

}  // namespace render_platform::app
