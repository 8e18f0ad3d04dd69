/*
 * Appends log records to simulation.log on a writer thread shared by the applications that hold a
 * lease. The coordinator keeps at most one open generation: the first lease starts it, later ones
 * join it and the last one released closes it. A record goes from the sink into a bounded channel
 * without waiting for room, and the writer thread formats it and writes it through a buffer.
 * Problems go back through the reporter to the leaseholders' queues and to standard error.
 */
#include "simulation_log_channel.hpp"

#include <tarquen_editor/log/simulation_log.hpp>

#include <vorrik_log/sink/sink.hpp>
#include <vorrik_utils/path.hpp>

#include <fmt/format.h>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace tarquen_editor::log {

namespace {

using vorrik_log::facade::Level;
using vorrik_log::sink::LogRecord;

// A relative name, so the file is opened in the process's working directory.
constexpr const char* file_name = "simulation.log";
constexpr const char* log_target = "tarquen_editor::log";
constexpr std::size_t channel_capacity = 1024;
constexpr std::size_t buffer_size = 65536;
// The top bit of the sink's in_flight_ says that it is closed; the 63 bits below count the calls
// in progress. One atomic word holds both, so a call cannot slip in between a check and a count.
constexpr std::uint64_t closed_bit = std::uint64_t{1} << 63;

// These two flags last for the whole process, not one generation: each kind of start failure
// reaches standard error once, however often a lease is tried.
std::atomic<bool> reported_file_open_error{false};
std::atomic<bool> reported_file_writer_start_error{false};

std::mutex& hooks_mutex() {
    static std::mutex mutex;
    return mutex;
}

SimulationLogTestHooks& hooks() {
    static SimulationLogTestHooks stored;
    return stored;
}

std::string error_text(int error) { return vorrik_utils::path::os_error_text(std::error_code(error, std::system_category())); }

// Owns one file descriptor.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    // The source is left with -1, which its destructor skips, so the descriptor is closed once.
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const noexcept { return fd_; }

private:
    int fd_;
};

// The file behind a 64 KiB buffer; a failed write returns its errno.
class BufferedFile {
public:
    explicit BufferedFile(FileDescriptor file) : file_(std::move(file)) { buffer_.reserve(buffer_size); }

    int write(std::string_view text) {
        // Flushing first keeps the lines in order. With 65000 bytes buffered, a 600-byte line
        // would make 65600, over 65536, so the old bytes go out before it is stored. A line larger
        // than the whole buffer is written directly, after that same flush.
        if (buffer_.size() + text.size() > buffer_size) {
            if (const int error = flush()) return error;
        }
        if (text.size() > buffer_size) return write_all(text);
        buffer_.insert(buffer_.end(), text.begin(), text.end());
        return 0;
    }

    int flush() {
        const int error = write_all(std::string_view(buffer_.data(), buffer_.size()));
        // The buffer is emptied even when the write failed. Part of it may already be in the file,
        // and a later flush would write that part twice.
        buffer_.clear();
        return error;
    }

private:
    int write_all(std::string_view text) {
        while (!text.empty()) {
            const ssize_t written = ::write(file_.get(), text.data(), text.size());
            if (written < 0) {
                // A signal interrupted the call before anything was written, so the same bytes are
                // tried again.
                if (errno == EINTR) continue;
                return errno;
            }
            // No progress and no errno: without an error here the loop would never end.
            if (written == 0) return EIO;
            text.remove_prefix(static_cast<std::size_t>(written));
        }
        return 0;
    }

    FileDescriptor file_;
    std::vector<char> buffer_;
};

}  // namespace

std::string simulation_log_line(const LogRecord& record) {
    const auto since_epoch = record.timestamp.time_since_epoch();
    std::int64_t seconds = 0;
    std::int64_t millis = 0;
    // Times before the epoch stay at 0.000, which avoids negative remainders. Otherwise
    // 1'234'567'890 ns gives 1 second and 234 milliseconds, printed as 1.234; the rest is cut off,
    // not rounded.
    if (since_epoch.count() >= 0) {
        const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
        seconds = nanos / 1'000'000'000;
        millis = (nanos % 1'000'000'000) / 1'000'000;
    }
    std::string line = fmt::format("{}.{:03} {:>5} {}: {}", seconds, millis, vorrik_log::facade::level_text(record.level),
                                   record.target, record.message);
    if (!record.fields.empty()) {
        line += ' ';
        line += record.fields;
    }
    line += '\n';
    return line;
}

// Writes to stderr itself instead of logging, so a report about the log file does not come back as
// another record for that file. The lock keeps lines from different threads whole.
void write_direct_stderr(const std::string& message) {
    static std::mutex stderr_mutex;
    const std::lock_guard lock(stderr_mutex);
    const std::string line = message + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void set_simulation_log_test_hooks(SimulationLogTestHooks hooks_in) {
    const std::lock_guard lock(hooks_mutex());
    hooks() = std::move(hooks_in);
}

namespace {

// Reports the file's problems into every application of a generation and
// on standard error.
class SimulationLogReporter {
public:
    std::uint64_t add_panel(const LogRecordQueue& queue) {
        const std::unique_lock lock(mutex_);
        const std::uint64_t id = next_panel_id_.fetch_add(1);
        panels_.emplace(id, queue);
        return id;
    }

    void remove_panel(std::uint64_t id) {
        const std::unique_lock lock(mutex_);
        panels_.erase(id);
    }

    // Takes strong references under the shared lock and pushes after releasing it, so a push never
    // holds up add_panel or remove_panel. A queue that has already gone is skipped, and one that
    // was locked lives until its push is done.
    void report(Level level, const std::string& message) {
        const LogRecord record = LogRecord::synthetic(level, log_target, message);
        std::vector<LogRecordQueue> queues;
        {
            const std::shared_lock lock(mutex_);
            for (const auto& [id, weak] : panels_) {
                if (LogRecordQueue queue = weak.lock()) queues.push_back(std::move(queue));
            }
        }
        for (const LogRecordQueue& queue : queues) queue->push(record);
        write_direct_stderr(message);
    }

    /// The first writer problem of the generation only.
    void report_once(Level level, const std::string& message) {
        if (!error_reported_.exchange(true)) report(level, message);
    }

    void report_writer_error(const char* operation, int error) {
        // Shares its once-only flag with the reports made at shutdown, so after a failed write
        // neither a failed flush nor a lost channel is reported for that generation.
        report_once(Level::error, fmt::format("failed to {} {}: {}", operation, file_name, error_text(error)));
    }

    void report_queue_full() {
        if (!queue_full_reported_.exchange(true))
            report(Level::warn, "simulation.log writer queue is full; dropped newest log records");
    }

private:
    std::shared_mutex mutex_;
    // Weak, so being listed here does not keep an application's queue alive.
    std::map<std::uint64_t, std::weak_ptr<LogRecordQueueStorage>> panels_;
    std::atomic<std::uint64_t> next_panel_id_{0};
    std::atomic<bool> error_reported_{false};
    std::atomic<bool> queue_full_reported_{false};
};

// Owned jointly by the sink and the writer thread's closure, so it lasts as long as either still
// uses it.
struct WriterShared {
    SimulationLogChannel channel{channel_capacity};
    SimulationLogReporter reporter;
    std::atomic<bool> overflowed{false};
    std::atomic<bool> panicked{false};
};

// The sink only sets the flag; the report is made on the writer thread, which spares the logging
// thread the panel queues and standard error. The exchange clears the flag as it reads it.
void check_overflow(WriterShared& shared) {
    if (shared.overflowed.exchange(false)) shared.reporter.report_queue_full();
}

// Runs until a command that is not a record arrives. After a write error it goes on receiving and
// discards the records, so the channel keeps emptying and the blocking send of the shutdown
// command can get through.
void run_writer(WriterShared& shared, BufferedFile& file, const std::function<void()>& before_record) {
    bool writing = true;
    for (;;) {
        SimulationLogCommand command = shared.channel.receive();
        const auto* record = std::get_if<LogRecord>(&command);
        if (record == nullptr) break;
        if (writing) {
            if (before_record) before_record();
            if (const int error = file.write(simulation_log_line(*record))) {
                shared.reporter.report_writer_error("write", error);
                writing = false;
            }
        }
        check_overflow(shared);
    }
    // Catches an overflow flagged after the last record was handled.
    check_overflow(shared);
    // After a write error the buffer is already empty, so this flush writes nothing and reports
    // nothing.
    if (const int error = file.flush()) shared.reporter.report_writer_error("flush", error);
}

}  // namespace

/// The sink of one generation: hands records to the writer thread without
/// waiting, and counts the calls in progress so shutdown can wait for them.
class SimulationFileSink final : public vorrik_log::sink::LogSink {
public:
    explicit SimulationFileSink(std::shared_ptr<WriterShared> shared) : shared_(std::move(shared)) {}

    void on_record(const LogRecord& record) override {
        std::uint64_t current = in_flight_.load(std::memory_order_relaxed);
        // Adds one call unless the sink is closed. A failed exchange reloads current, so both
        // tests run again on the fresh value. The second test stops the count one short of
        // spilling into the closed bit.
        do {
            if ((current & closed_bit) != 0 || current == closed_bit - 1) return;
        } while (!in_flight_.compare_exchange_weak(current, current + 1, std::memory_order_acq_rel));
        struct Callback {
            SimulationFileSink& sink;
            ~Callback() {
                // fetch_sub returns the value before the subtraction, so closed_bit + 1 means the
                // sink is closed and this was the last call. If two calls are running at closing,
                // the word goes from closed_bit + 2 to closed_bit + 1 to closed_bit, and only the
                // second one notifies.
                if (sink.in_flight_.fetch_sub(1, std::memory_order_acq_rel) == closed_bit + 1) {
                    // Taking the mutex keeps the notification from falling between the waiter's
                    // test and its sleep, where it would be lost.
                    const std::lock_guard lock(sink.drained_mutex_);
                    sink.drained_.notify_all();
                }
            }
        } callback{*this};
        SimulationLogCommand command(record);
        // Never waits for room: when the channel is full the new record is dropped and those
        // already queued stay.
        switch (shared_->channel.try_send(command)) {
            case SendOutcome::sent: break;
            case SendOutcome::full: shared_->overflowed.store(true); break;
            case SendOutcome::disconnected: disconnected_.store(true); break;
        }
    }

    std::uint64_t add_panel(const LogRecordQueue& queue) { return shared_->reporter.add_panel(queue); }
    void remove_panel(std::uint64_t id) { shared_->reporter.remove_panel(id); }

    /// No call starts after this; waits for those in progress.
    void close_and_drain() {
        in_flight_.fetch_or(closed_bit, std::memory_order_acq_rel);
        std::unique_lock lock(drained_mutex_);
        // Equality with closed_bit means closed with a count of zero; it holds at once if no call
        // was running.
        drained_.wait(lock, [this] { return in_flight_.load(std::memory_order_acquire) == closed_bit; });
    }

    bool take_disconnected() { return disconnected_.exchange(false); }
    WriterShared& shared() { return *shared_; }

private:
    std::shared_ptr<WriterShared> shared_;
    std::atomic<std::uint64_t> in_flight_{0};
    std::mutex drained_mutex_;
    std::condition_variable drained_;
    std::atomic<bool> disconnected_{false};
};

namespace {

// One opening of the file: its sink, writer thread and registration.
// Destroying it closes the generation.
class SimulationLogGeneration {
public:
    SimulationLogGeneration(std::shared_ptr<SimulationFileSink> sink, std::thread writer)
        : sink_(std::move(sink)), writer_(std::move(writer)) {}
    SimulationLogGeneration(SimulationLogGeneration&&) noexcept = default;
    SimulationLogGeneration& operator=(SimulationLogGeneration&&) noexcept = default;
    ~SimulationLogGeneration() { shutdown_inner(); }

    void set_registration(vorrik_log::sink::SinkGuard guard) {
        registration_ = std::make_unique<vorrik_log::sink::SinkGuard>(std::move(guard));
    }
    const std::shared_ptr<SimulationFileSink>& sink() const { return sink_; }

    // The order matters. Unregistering and draining come first, so no record can enter the channel
    // behind the shutdown command; the channel is first in, first out, so the writer handles every
    // accepted record before it stops. The send waits for room if the channel is full and returns
    // false if the writer has ended. Joining before panicked is read makes the thread's last word
    // visible.
    void shutdown_inner() noexcept {
        // Makes a second call do nothing. A moved-from generation still has an engaged optional,
        // but its thread is not joinable, so both tests are needed.
        if (!writer_ || !writer_->joinable()) return;
        std::thread writer = std::move(*writer_);
        writer_.reset();
        registration_.reset();
        sink_->close_and_drain();
        WriterShared& shared = sink_->shared();
        const bool sent = shared.channel.send(ShutdownCommand{});
        const bool disconnected = sink_->take_disconnected();
        writer.join();
        // A thread that died of an exception explains the lost channel.
        if (shared.panicked.load()) {
            shared.reporter.report_once(Level::error, "simulation.log writer thread panicked");
        } else if (!sent || disconnected) {
            shared.reporter.report_once(Level::error,
                                        "simulation.log writer thread is unavailable: channel disconnected");
        }
    }

private:
    std::shared_ptr<SimulationFileSink> sink_;
    std::optional<std::thread> writer_;
    std::unique_ptr<vorrik_log::sink::SinkGuard> registration_;
};

struct Idle {};
struct Active {
    std::unique_ptr<SimulationLogGeneration> generation;
    std::uint64_t generation_id;
    std::uint64_t leases;
};
struct ShuttingDown {
    std::uint64_t generation_id;
};

// The caller's own queue gets the message at each failure; only the line on standard error is
// limited by the flag.
void report_start_failure(const LogRecordQueue& queue, const std::string& message, std::atomic<bool>& reported) {
    queue->push(LogRecord::synthetic(Level::error, log_target, message));
    if (!reported.exchange(true)) write_direct_stderr(message);
}

// The file failed to open or its thread failed to start.
struct StartFailure {
    std::string message;
    std::atomic<bool>* reported;
};

std::thread start_writer(std::shared_ptr<WriterShared> shared, BufferedFile file, std::function<void()> before_record) {
    return std::thread([shared = std::move(shared), file = std::move(file), before_record = std::move(before_record)]() mutable {
        // Linux keeps 15 bytes of a thread name.
        pthread_setname_np(pthread_self(), "vorrik-simulati");
        try {
            run_writer(*shared, file, before_record);
        } catch (...) {
            // An exception that left the thread function would end the process, so it is turned
            // into a flag that shutdown_inner reports after the join.
            shared->panicked.store(true);
        }
        // Runs on the normal path and after an exception alike. Without it, a sender waiting on a
        // full channel would sleep forever once the thread is gone.
        shared->channel.close_receiver();
    });
}

}  // namespace

class SimulationLogCoordinator {
public:
    std::variant<SimulationLogLease, StartFailure> acquire(const vorrik_log::runtime::LogController& controller,
                                                            const LogRecordQueue& queue,
                                                            const std::shared_ptr<SimulationLogCoordinator>& self);
    void release(const std::shared_ptr<SimulationFileSink>& sink, std::uint64_t generation_id, std::uint64_t panel_id);

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Goes from Idle to Active to ShuttingDown and back to Idle, changed only under mutex_. Being
    // the first alternative, Idle is also the starting state.
    std::variant<Idle, Active, ShuttingDown> phase_;
    std::uint64_t next_generation_ = 0;
};

namespace {

std::shared_ptr<SimulationLogCoordinator> coordinator() {
    static const auto instance = std::make_shared<SimulationLogCoordinator>();
    return instance;
}

}  // namespace

std::variant<SimulationLogLease, StartFailure> SimulationLogCoordinator::acquire(
    const vorrik_log::runtime::LogController& controller, const LogRecordQueue& queue,
    const std::shared_ptr<SimulationLogCoordinator>& self) {
    std::unique_lock lock(mutex_);
    // A closing generation may still be writing its last records, so a new one waits for it
    // instead of opening the file a second time.
    changed_.wait(lock, [this] { return !std::holds_alternative<ShuttingDown>(phase_); });
    if (auto* active = std::get_if<Active>(&phase_)) {
        const std::uint64_t panel_id = active->generation->sink()->add_panel(queue);
        ++active->leases;
        return SimulationLogLease(self, active->generation->sink(), active->generation_id, panel_id);
    }

    SimulationLogTestHooks test_hooks;
    {
        // The hooks are copied under their own lock, so replacing them later does not affect this
        // start.
        const std::lock_guard hooks_lock(hooks_mutex());
        test_hooks = hooks();
    }
    // O_APPEND keeps what earlier generations wrote and puts each write at the end. O_NOFOLLOW
    // makes the open fail when the name is a symbolic link, and O_CLOEXEC keeps the descriptor out
    // of programs started by exec.
    const int fd = test_hooks.open_file
                       ? test_hooks.open_file()
                       : ::open(file_name, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // phase_ has not been touched yet, so a failed start leaves it Idle and the next acquire tries
    // again.
    if (fd < 0) {
        return StartFailure{fmt::format("failed to open {}: {}", file_name, error_text(errno)),
                            &reported_file_open_error};
    }
    FileDescriptor file(fd);
    auto shared = std::make_shared<WriterShared>();
    auto sink = std::make_shared<SimulationFileSink>(shared);
    std::thread writer;
    try {
        writer = start_writer(shared, BufferedFile(std::move(file)), std::move(test_hooks.before_record));
    } catch (const std::system_error& error) {
        return StartFailure{fmt::format("failed to start {} writer thread: {}", file_name, error.what()),
                            &reported_file_writer_start_error};
    }
    // From here a throw closes the generation again and leaves the phase idle.
    auto generation = std::make_unique<SimulationLogGeneration>(sink, std::move(writer));
    // The panel is listed before the sink is registered, so even a problem with the first record
    // reaches its queue.
    const std::uint64_t panel_id = sink->add_panel(queue);
    generation->set_registration(controller.register_sink(sink));
    const std::uint64_t generation_id = next_generation_;
    phase_ = Active{std::move(generation), generation_id, 1};
    ++next_generation_;
    return SimulationLogLease(self, std::move(sink), generation_id, panel_id);
}

// Drops one lease. If the lease's generation is no longer the active one, or others still hold it,
// only the panel is removed. With three leases the count falls to two and the file stays open; at
// one, this caller closes the generation.
void SimulationLogCoordinator::release(const std::shared_ptr<SimulationFileSink>& sink, std::uint64_t generation_id,
                                       std::uint64_t panel_id) {
    std::unique_lock lock(mutex_);
    auto* active = std::get_if<Active>(&phase_);
    if (active == nullptr || active->generation_id != generation_id) {
        lock.unlock();
        sink->remove_panel(panel_id);
        return;
    }
    if (active->leases >= 2) {
        --active->leases;
        lock.unlock();
        sink->remove_panel(panel_id);
        return;
    }
    // Taken out before phase_ is overwritten, since that assignment destroys the Active that owned
    // it, and the destructor would then join the writer with the mutex held.
    std::unique_ptr<SimulationLogGeneration> generation = std::move(active->generation);
    phase_ = ShuttingDown{generation_id};
    lock.unlock();
    generation.reset();
    // Removed only after the shutdown, so that a failed last flush can still be reported in this
    // panel's queue.
    sink->remove_panel(panel_id);
    lock.lock();
    if (const auto* shutting = std::get_if<ShuttingDown>(&phase_); shutting && shutting->generation_id == generation_id)
        phase_ = Idle{};
    lock.unlock();
    // Wakes every waiting acquire: the first to get the mutex starts a new generation, and the
    // others join it if that start succeeds.
    changed_.notify_all();
}

// A failed start gives nullopt after it has been reported, so the caller can go on without the
// file. Exceptions from registering the sink are not turned into nullopt.
std::optional<SimulationLogLease> SimulationLogLease::acquire(const vorrik_log::runtime::LogController& controller,
                                                              const LogRecordQueue& queue) {
    const std::shared_ptr<SimulationLogCoordinator> shared = coordinator();
    auto outcome = shared->acquire(controller, queue, shared);
    if (auto* failure = std::get_if<StartFailure>(&outcome)) {
        report_start_failure(queue, failure->message, *failure->reported);
        return std::nullopt;
    }
    return std::move(std::get<SimulationLogLease>(outcome));
}

SimulationLogLease::SimulationLogLease(std::shared_ptr<SimulationLogCoordinator> coordinator,
                                       std::shared_ptr<SimulationFileSink> sink, std::uint64_t generation_id,
                                       std::uint64_t panel_id)
    : coordinator_(std::move(coordinator)), sink_(std::move(sink)), generation_id_(generation_id), panel_id_(panel_id) {}

// Moving leaves the source's coordinator_ null, which release() takes as nothing to give back; its
// copied ids no longer matter.
SimulationLogLease::SimulationLogLease(SimulationLogLease&& other) noexcept
    : coordinator_(std::move(other.coordinator_)),
      sink_(std::move(other.sink_)),
      generation_id_(other.generation_id_),
      panel_id_(other.panel_id_) {}

SimulationLogLease& SimulationLogLease::operator=(SimulationLogLease&& other) noexcept {
    if (this != &other) {
        // The lease held until now is given back first, which may close its generation and wait
        // for the writer.
        release();
        coordinator_ = std::move(other.coordinator_);
        sink_ = std::move(other.sink_);
        generation_id_ = other.generation_id_;
        panel_id_ = other.panel_id_;
    }
    return *this;
}

SimulationLogLease::~SimulationLogLease() { release(); }

void SimulationLogLease::release() noexcept {
    if (!coordinator_) return;
    coordinator_->release(sink_, generation_id_, panel_id_);
    coordinator_.reset();
    sink_.reset();
}

}  // namespace tarquen_editor::log
