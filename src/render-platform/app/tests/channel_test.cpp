/*
 * Drives bounded, unbounded and one-shot channels through success, full, empty, timed-out and
 * closed states. Failures come back as return values: a receive yields either a value or an error,
 * and a send yields an error or nothing. To close one half midway, a test moves it into a local
 * inside a short block, whose end destroys it while the other half stays usable.
 */
#include <render_platform/app/channel.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace render_platform::app::channel {
namespace {

using std::chrono::milliseconds;

// Gives "value" when the result holds no error, so an unexpected success shows up as a text
// mismatch. Works for each receive call's own error type, as E is deduced.
template <class T, class E>
std::string error_text(const std::variant<T, E>& result) {
    const E* error = std::get_if<E>(&result);
    return error == nullptr ? "value" : error->what();
}

TEST(Channel, ErrorTextsOfEveryFailure) {
    auto [tx, rx] = unbounded<int>();
    EXPECT_EQ(error_text(rx.try_recv()), "receiving on an empty channel");
    EXPECT_EQ(error_text(rx.recv_timeout(milliseconds(1))), "timed out waiting on channel");
    { const Sender<int> gone = std::move(tx); }
    EXPECT_EQ(error_text(rx.try_recv()), "receiving on a closed channel");
    EXPECT_EQ(error_text(rx.recv()), "receiving on a closed channel");
    EXPECT_EQ(error_text(rx.recv_timeout(milliseconds(1))), "channel is empty and sending half is closed");

    auto [full_tx, full_rx] = bounded<int>(1);
    EXPECT_FALSE(full_tx.try_send(1));
    EXPECT_STREQ(full_tx.try_send(2)->what(), "sending on a full channel");
    { const Receiver<int> gone = std::move(full_rx); }
    // The one slot is still taken by 1, yet a missing receiver is reported as closed, not as full.
    EXPECT_STREQ(full_tx.send(3)->what(), "sending on a closed channel");
    EXPECT_STREQ(full_tx.try_send(3)->what(), "sending on a closed channel");
}

TEST(Channel, QueuedValuesOutliveTheSenders) {
    auto [tx, rx] = unbounded<std::string>();
    Sender<std::string> second = tx;
    tx.send("a");
    second.send("b");
    { const Sender<std::string> first = std::move(tx); }
    { const Sender<std::string> last = std::move(second); }
    // Both senders are gone by now, but what they queued is still delivered; the closed error
    // comes only once the queue is empty.
    EXPECT_EQ(std::get<std::string>(rx.try_recv()), "a");
    EXPECT_EQ(std::get<std::string>(rx.recv()), "b");
    EXPECT_EQ(error_text(rx.try_recv()), "receiving on a closed channel");
}

TEST(Channel, ManyProducersOneConsumerKeepEachProducersOrder) {
    auto [tx, rx] = bounded<int>(2);
    constexpr int kProducers = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p) {
        producers.emplace_back([sender = tx, p]() mutable {
            // Each producer owns a block of 500 numbers, so a value names its source: 1003 is item
            // 3 of producer 2.
            for (int i = 0; i < kEach; ++i) sender.send(p * kEach + i);
        });
    }
    { const Sender<int> own = std::move(tx); }
    std::vector<int> last(kProducers, -1);
    int received = 0;
    int out_of_order = 0;
    // Ends only when every sender is gone. Each thread destroys its copy on finishing, and the
    // test's own sender was given up above; had it been kept, recv() would wait forever after the
    // last value.
    for (;;) {
        auto value = rx.recv();
        if (std::holds_alternative<RecvError>(value)) break;
        const int v = std::get<int>(value);
        // Using <= counts a repeated item as well as a late one. The initial -1 lets item 0 pass.
        if (v % kEach <= last[v / kEach]) ++out_of_order;
        last[v / kEach] = v % kEach;
        ++received;
    }
    for (std::thread& producer : producers) producer.join();
    EXPECT_EQ(received, kProducers * kEach);
    EXPECT_EQ(out_of_order, 0);
}

TEST(Channel, SendTimeoutGivesUpOnAFullChannelAndSeesAGoneReceiver) {
    auto [tx, rx] = bounded<int>(1);
    EXPECT_FALSE(tx.send_timeout(1, milliseconds(1)).has_value());
    const std::optional<TrySendError> full = tx.send_timeout(2, milliseconds(5));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->kind(), TrySendError::Kind::Full);
    std::thread taker([&rx] {
        std::this_thread::sleep_for(milliseconds(20));
        (void)rx.recv();
    });
    // Waits until the taker removes 1, about 20 ms in; the 30 seconds are only an upper limit.
    EXPECT_FALSE(tx.send_timeout(3, std::chrono::seconds(30)).has_value());
    // The thread uses rx by reference, so it must finish before rx is read here and then moved
    // away. The timed-out 2 was never queued, which makes 3 the next value.
    taker.join();
    EXPECT_EQ(std::get<int>(rx.recv()), 3);
    { const Receiver<int> gone = std::move(rx); }
    const std::optional<TrySendError> closed = tx.send_timeout(4, milliseconds(5));
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->kind(), TrySendError::Kind::Closed);
}

TEST(Channel, ASendThatTimesOutLeavesTheValueWithTheCaller) {
    auto [tx, rx] = bounded<std::unique_ptr<int>>(1);
    EXPECT_FALSE(tx.send_timeout(std::make_unique<int>(1), milliseconds(1)).has_value());
    auto value = std::make_unique<int>(2);
    ASSERT_TRUE(tx.send_timeout(std::move(value), milliseconds(5)).has_value());
    // std::move is only a cast, so the pointer is emptied only if the channel takes it. After a
    // timeout the caller can send the same value again, as happens below.
    ASSERT_NE(value, nullptr);
    (void)rx.recv();
    EXPECT_FALSE(tx.send_timeout(std::move(value), milliseconds(5)).has_value());
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(*std::get<std::unique_ptr<int>>(rx.recv()), 2);
}

TEST(Oneshot, CarriesOneValueAndReportsADroppedSender) {
    auto [tx, rx] = oneshot<int>();
    std::thread replier([sender = std::move(tx)]() mutable { sender.send(7); });
    EXPECT_EQ(std::get<int>(rx.recv_timeout(std::chrono::seconds(60))), 7);
    replier.join();
    // The join guarantees that the thread's sender is destroyed, so an empty result here means
    // closed.
    EXPECT_EQ(error_text(rx.try_recv()), "receiving on a closed channel");

    auto [dropped_tx, dropped_rx] = oneshot<int>();
    { const OneshotSender<int> gone = std::move(dropped_tx); }
    // Losing the sender ends the wait with its own error, distinct from the timeout text.
    EXPECT_EQ(error_text(dropped_rx.recv_timeout(std::chrono::seconds(60))), "channel is empty and sending half is closed");

    auto [late_tx, late_rx] = oneshot<int>();
    { const OneshotReceiver<int> gone = std::move(late_rx); }
    EXPECT_STREQ(late_tx.send(1)->what(), "sending on a closed channel");
}

}  // namespace
}  // namespace render_platform::app::channel
