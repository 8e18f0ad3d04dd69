/*
 * Runs a long piece of work on its own thread while the calling thread wakes about every 20 ms to
 * poll for an interrupt. Both sides share one Job that lives on the caller's stack, so the caller
 * joins the thread before it returns or rethrows. An exception from poll only raises the stop
 * flag; the work must notice it and return by itself.
 */
#include "rararerud/interruptible.hpp"

#include <vorrik_log/progress.hpp>
#include <vorrik_utils/interrupt.hpp>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>

namespace rararerud::interruptible {

namespace {

struct Job {
    const std::function<void(const std::atomic<bool>&)>* work = nullptr;
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

void* run_job(void* arg) {
    Job& job = *static_cast<Job*>(arg);
    // An exception must not leave a thread's start function, or the process ends. It is kept here
    // and rethrown by run on the calling thread.
    try {
        (*job.work)(job.stop);
    } catch (...) {
        job.failure = std::current_exception();
    }
    const std::lock_guard lock(job.mutex);
    job.done = true;
    job.finished.notify_all();
    return nullptr;
}

}  // namespace

void run(const std::function<void(const std::atomic<bool>& stop)>& work, const std::function<void()>& poll) {
    Job job;
    job.work = &work;
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kWorkStackBytes);
    pthread_t thread;
    // A raw pthread is used because std::thread offers no way to set the stack size.
    const int started = pthread_create(&thread, &attributes, run_job, &job);
    pthread_attr_destroy(&attributes);
    if (started != 0) throw std::runtime_error("failed to start a work thread: error " + std::to_string(started));
    std::exception_ptr interrupt;
    {
        std::unique_lock lock(job.mutex);
        while (!job.finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return job.done; })) {
            // After the first interrupt, poll is not called again; the loop just waits for the
            // work to end.
            if (interrupt || !poll) continue;
            // Polling happens without the mutex, so the work thread can mark itself done in the
            // meantime.
            lock.unlock();
            try {
                poll();
            } catch (...) {
                interrupt = std::current_exception();
                // Relaxed order is enough: the flag carries no other data with it.
                job.stop.store(true, std::memory_order_relaxed);
            }
            lock.lock();
        }
    }
    pthread_join(thread, nullptr);
    // An interrupt wins over a failure of the work, which may be a mere result of being stopped.
    if (interrupt) std::rethrow_exception(interrupt);
    if (job.failure) std::rethrow_exception(job.failure);
}

void run_load(const std::function<void()>& load, const std::function<void()>& poll) {
    run(
        [&](const std::atomic<bool>& stop) {
            const vorrik_utils::InterruptScope scope(stop);
            // A load of several short stages shows its progress once the whole has taken long.
            const vorrik_log::ProgressScope progress(vorrik_log::ProgressLog::Clock::now());
            load();
        },
        poll);
}

}  // namespace rararerud::interruptible
