// An output that cannot play yet, its server not having answered, kept while another output
// plays in its place: once the output reports that it is ready, a thread of this object's
// own hands it over, once. Until then that thread sleeps; only the report wakes it.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class AudioSink;

class StandbyOutput {
public:
    // Runs on the standby's thread and takes the output; it may block on the caller's locks,
    // which is why it never runs on the output's own thread.
    using TakeOver = std::function<void(std::unique_ptr<AudioSink> sink)>;

    StandbyOutput(std::unique_ptr<AudioSink> sink, TakeOver takeOver);
    // Closes the output if it was not handed over. Waits for a hand-over under way: never
    // destroy the standby from within `takeOver`, nor while holding a lock that it takes.
    ~StandbyOutput();
    StandbyOutput(const StandbyOutput&) = delete;
    StandbyOutput& operator=(const StandbyOutput&) = delete;

private:
    void AwaitReady();

    std::unique_ptr<AudioSink> m_sink;
    TakeOver m_takeOver;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ready = false;
    bool m_quit = false;
    std::thread m_thread;
};
