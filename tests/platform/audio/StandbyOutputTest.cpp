#include "platform/audio/StandbyOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/audio/AudioSink.h"

namespace {
using namespace std::chrono_literals;

// What happened to the fake output, kept beyond its life.
struct Log {
    std::mutex lock;
    std::condition_variable changed;
    bool destroyed = false;
    // Whether a listener was still set when the output went.
    bool listenedUntilDestroyed = false;
    std::function<void()> listener;
};

// An output that reports itself ready when told to, from a thread of its own as a sound
// server's output does, or at once when it was ready before it was listened to.
class FakeOutput final : public AudioSink {
public:
    FakeOutput(Log& log, bool readyAtOnce) : m_log(log), m_readyAtOnce(readyAtOnce) {}
    ~FakeOutput() override {
        const std::lock_guard lock(m_log.lock);
        m_log.destroyed = true;
        m_log.listenedUntilDestroyed = static_cast<bool>(m_log.listener);
        m_log.changed.notify_all();
    }
    void Wake() override {}
    void SetReadyListener(std::function<void()> listener) override {
        const std::lock_guard lock(m_log.lock);
        m_log.listener = std::move(listener);
        if (m_readyAtOnce && m_log.listener) {
            m_log.listener();
        }
    }

private:
    Log& m_log;
    bool m_readyAtOnce;
};

// Reports the output ready from another thread, as libpulse's does.
void ReportReady(Log& log) {
    std::thread([&log] {
        const std::lock_guard lock(log.lock);
        if (log.listener) {
            log.listener();
        }
    }).join();
}

struct HandOver {
    std::mutex lock;
    std::condition_variable done;
    std::unique_ptr<AudioSink> sink;
    std::thread::id thread;
    int count = 0;

    StandbyOutput::TakeOver Receiver() {
        return [this](std::unique_ptr<AudioSink> taken) {
            const std::lock_guard hold(lock);
            sink = std::move(taken);
            thread = std::this_thread::get_id();
            ++count;
            done.notify_all();
        };
    }
    bool Await() {
        std::unique_lock hold(lock);
        return done.wait_for(hold, 5s, [this] { return count > 0; });
    }
};

TEST(StandbyOutputTest, HandsTheOutputOverOnceOnItsOwnThreadWhenReady) {
    for (const bool readyAtOnce : {false, true}) {
        SCOPED_TRACE(readyAtOnce ? "ready before it was listened to" : "ready later");
        Log log;
        auto output = std::make_unique<FakeOutput>(log, readyAtOnce);
        AudioSink* const made = output.get();
        HandOver handOver;
        {
            StandbyOutput standby(std::move(output), handOver.Receiver());
            if (!readyAtOnce) {
                std::this_thread::sleep_for(20ms);
                {
                    const std::lock_guard hold(handOver.lock);
                    EXPECT_EQ(handOver.count, 0) << "handed over before it was ready";
                }
                ReportReady(log);
            }
            ASSERT_TRUE(handOver.Await());
            // A later report (a reconnection) reaches nobody.
            ReportReady(log);
        }
        EXPECT_EQ(handOver.count, 1);
        EXPECT_EQ(handOver.sink.get(), made);
        EXPECT_NE(handOver.thread, std::this_thread::get_id());
        EXPECT_FALSE(log.destroyed) << "the output handed over was closed";
    }
}

TEST(StandbyOutputTest, ClosesAnOutputNeverReadyAndStopsItsReportsFirst) {
    Log log;
    HandOver handOver;
    { StandbyOutput standby(std::make_unique<FakeOutput>(log, false), handOver.Receiver()); }
    EXPECT_EQ(handOver.count, 0);
    EXPECT_TRUE(log.destroyed);
    // A report that came now would reach the standby that is gone.
    EXPECT_FALSE(log.listenedUntilDestroyed);
}
}  // namespace
