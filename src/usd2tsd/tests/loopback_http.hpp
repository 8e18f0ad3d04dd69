#pragma once

// A small HTTP server on 127.0.0.1 for the download tests: it serves
// bodies, statuses, redirects, delays and cut bodies by path and counts
// the requests it gets.

#include "loopback_socket.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace usd2tsd::testing {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::optional<std::string> location;
        std::chrono::milliseconds delay{0};
        /// Sends only this many body bytes of a declared full length, then closes.
        std::optional<std::size_t> cut_after;
        /// Leaves out Content-Length; the body ends when the connection closes.
        bool no_length = false;
    };

    LoopbackHttpServer() {
        const auto listener = listen_on_loopback(64);
        listener_ = listener.fd;
        port_ = listener.port;
        acceptor_ = std::thread([this] { accept_loop(); });
    }
    ~LoopbackHttpServer() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        acceptor_.join();
        for (auto& handler : handlers_) handler.join();
    }

    void route(const std::string& target, Reply reply) {
        std::lock_guard lock(mutex_);
        routes_[target] = std::move(reply);
    }
    std::string url(const std::string& target) const { return fmt::format("http://127.0.0.1:{}{}", port_, target); }
    int requests(const std::string& target) const {
        std::lock_guard lock(mutex_);
        const auto found = counts_.find(target);
        return found == counts_.end() ? 0 : found->second;
    }
    int total_requests() const {
        std::lock_guard lock(mutex_);
        int total = 0;
        for (const auto& [target, count] : counts_) total += count;
        return total;
    }
    /// The most requests in flight at one time.
    int peak_in_flight() const {
        std::lock_guard lock(mutex_);
        return peak_;
    }
    /// From now on requests wait, before their delay, until `count` of them
    /// are in flight together; once that has happened they go on at once.
    /// A client that never sends that many is let through after a long
    /// while, so that its test fails instead of hanging.
    void hold_until_in_flight(int count) {
        std::lock_guard lock(mutex_);
        hold_until_ = count;
    }

private:
    void accept_loop() {
        while (true) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(client);
                return;
            }
            handlers_.emplace_back([this, client] { serve(client); });
        }
    }

    void serve(int client) {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t start = request.find(' ') + 1;
        const std::string target = request.substr(start, request.find(' ', start) - start);
        Reply reply{.status = 404};
        {
            std::unique_lock lock(mutex_);
            ++counts_[target];
            peak_ = std::max(peak_, ++in_flight_);
            if (const auto found = routes_.find(target); found != routes_.end()) reply = found->second;
            if (in_flight_ >= hold_until_) hold_until_ = 0;
            wake_.notify_all();
            wake_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_ || hold_until_ == 0; });
            hold_until_ = 0;
            wake_.wait_for(lock, reply.delay, [this] { return stopping_; });
            // Counted out before the reply goes: a client that has read it may
            // send its next request before this thread runs again.
            --in_flight_;
        }
        std::string head = fmt::format("HTTP/1.1 {} Reply\r\nConnection: close\r\n", reply.status);
        if (!reply.no_length) head += fmt::format("Content-Length: {}\r\n", reply.body.size());
        if (reply.location) head += fmt::format("Location: {}\r\n", *reply.location);
        head += "\r\n";
        const std::string body = reply.body.substr(0, reply.cut_after.value_or(reply.body.size()));
        send_all(client, head + body);
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    static void send_all(int client, const std::string& data) {
        for (std::size_t sent = 0; sent < data.size();) {
            const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> handlers_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::map<std::string, Reply> routes_;
    std::map<std::string, int> counts_;
    int in_flight_ = 0;
    int peak_ = 0;
    int hold_until_ = 0;  // 0: no request waits for others
};

}  // namespace usd2tsd::testing
