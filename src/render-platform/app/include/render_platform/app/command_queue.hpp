#pragma once

// A queue of commands, each a value with `void apply(World&)`, stored one after
// another in one byte buffer: after warm-up, queueing and applying allocate
// nothing. A command fails by throwing; what happens then is the world's rule
// (see `World::apply_commands`).

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>

namespace render_platform::app {

class World;

namespace command_queue_detail {
inline constexpr std::size_t kAlign = 64;
constexpr std::size_t round_up(std::size_t bytes) noexcept { return (bytes + kAlign - 1) / kAlign * kAlign; }
}  // namespace command_queue_detail

template <class C>
concept Command = std::is_nothrow_move_constructible_v<C> && requires(C& command, World& world) {
    command.apply(world);
};

class CommandQueue {
public:
    CommandQueue() = default;
    CommandQueue(CommandQueue&& other) noexcept;
    CommandQueue& operator=(CommandQueue&& other) noexcept;
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;
    ~CommandQueue();

    /// Queues `command` under `name`, which must outlive the queue (a type
    /// name or a literal).
    template <Command C>
    void push(std::string_view name, C command) {
        static_assert(alignof(C) <= kAlign, "command over-aligned");
        const std::size_t size = round_up(sizeof(C));
        std::byte* at = grow(kHeaderSize + size);
        new (at) Header{&Ops<C>::apply, &Ops<C>::drop, &Ops<C>::relocate, name, size};
        new (at + kHeaderSize) C(std::move(command));
    }

    bool empty() const noexcept { return size_ == 0; }

    /// Empties the queue, oldest command first: `run(name, apply)` is called
    /// per command and runs it by calling `apply()`. Commands queued here
    /// meanwhile wait for the next drain. When `run` throws, the commands
    /// after that one are dropped unrun and the exception travels on.
    template <class Run>
    void drain(World& world, Run&& run) {
        CommandQueue taken(std::move(*this));
        std::size_t offset = 0;
        try {
            while (offset < taken.size_) {
                Header* header = taken.header_at(offset);
                std::byte* body = taken.data_ + offset + kHeaderSize;
                offset += kHeaderSize + header->size;
                const auto apply = [&] { std::exchange(header->apply, nullptr)(body, world); };
                run(header->name, apply);
                if (header->apply != nullptr) {
                    header->apply = nullptr;
                    header->drop(body);
                }
            }
        } catch (...) {
            taken.drop_unrun();
            reclaim(std::move(taken));
            throw;
        }
        taken.size_ = 0;
        reclaim(std::move(taken));
    }

    /// Drops every command unrun.
    void clear() noexcept;

private:
    static constexpr std::size_t kAlign = command_queue_detail::kAlign;
    static constexpr std::size_t round_up(std::size_t bytes) noexcept { return command_queue_detail::round_up(bytes); }

    using ApplyFn = void (*)(std::byte*, World&);
    using DropFn = void (*)(std::byte*) noexcept;
    using RelocateFn = void (*)(std::byte* from, std::byte* to) noexcept;

    struct Header {
        ApplyFn apply;  // null once the command has run or been dropped
        DropFn drop;
        RelocateFn relocate;
        std::string_view name;
        std::size_t size;
    };
    static constexpr std::size_t kHeaderSize = command_queue_detail::round_up(sizeof(Header));

    template <class C>
    struct Ops {
        // Moves the command out first, so it is destroyed whether or not it throws.
        static void apply(std::byte* at, World& world) {
            C* stored = std::launder(reinterpret_cast<C*>(at));
            C command(std::move(*stored));
            stored->~C();
            command.apply(world);
        }
        static void drop(std::byte* at) noexcept { std::launder(reinterpret_cast<C*>(at))->~C(); }
        static void relocate(std::byte* from, std::byte* to) noexcept {
            C* source = std::launder(reinterpret_cast<C*>(from));
            new (to) C(std::move(*source));
            source->~C();
        }
    };

    Header* header_at(std::size_t offset) noexcept { return std::launder(reinterpret_cast<Header*>(data_ + offset)); }
    std::byte* grow(std::size_t bytes);
    /// Drops the commands not yet run and empties the queue.
    void drop_unrun() noexcept;
    /// Keeps the used buffer for reuse unless commands arrived meanwhile.
    void reclaim(CommandQueue&& used) noexcept;
    void release() noexcept;

    std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace render_platform::app
