#pragma once

#include <tarquen_editor/log/log_record_queue.hpp>

#include <vorrik_log/runtime.hpp>
#include <vorrik_log/sink/record.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarquen_editor::log {

class SimulationFileSink;
class SimulationLogCoordinator;

/// One application's share of the process's "simulation.log": the first
/// lease of the process opens the file and starts its writer thread, the
/// last one closes it. Not copyable; destroying it ends the share.
class SimulationLogLease {
public:
    /// A lease on the open file, opening it first when no application holds
    /// one. On failure the error row goes into `queue` and nothing is
    /// returned; a later call tries again.
    static std::optional<SimulationLogLease> acquire(const vorrik_log::runtime::LogController& controller,
                                                     const LogRecordQueue& queue);

    SimulationLogLease(SimulationLogLease&& other) noexcept;
    SimulationLogLease& operator=(SimulationLogLease&& other) noexcept;
    SimulationLogLease(const SimulationLogLease&) = delete;
    SimulationLogLease& operator=(const SimulationLogLease&) = delete;
    ~SimulationLogLease();

    std::uint64_t generation_id() const noexcept { return generation_id_; }

private:
    friend class SimulationLogCoordinator;

    SimulationLogLease(std::shared_ptr<SimulationLogCoordinator> coordinator, std::shared_ptr<SimulationFileSink> sink,
                       std::uint64_t generation_id, std::uint64_t panel_id);
    void release() noexcept;

    std::shared_ptr<SimulationLogCoordinator> coordinator_;
    std::shared_ptr<SimulationFileSink> sink_;
    std::uint64_t generation_id_ = 0;
    std::uint64_t panel_id_ = 0;
};

/// The line written for `record`: seconds, milliseconds, level, target,
/// message, then the fields when there are any, and a line feed.
std::string simulation_log_line(const vorrik_log::sink::LogRecord& record);

/// Writes `message` and a line feed to standard error under a process-wide
/// lock; a failed write is ignored.
void write_direct_stderr(const std::string& message);

/// Hooks the tests of the log file use to open a file of their own and to
/// slow or break the writer thread. Set only while no lease is alive.
struct SimulationLogTestHooks {
    /// Opens the file instead of "simulation.log"; a file descriptor, or -1
    /// with `errno` set.
    std::function<int()> open_file;
    /// Runs on the writer thread before each record is written.
    std::function<void()> before_record;
};
void set_simulation_log_test_hooks(SimulationLogTestHooks hooks);

}  // namespace tarquen_editor::log
