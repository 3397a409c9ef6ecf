#include "platform/audio/StandbyOutput.h"

#include <utility>

#include "platform/audio/AudioSink.h"

StandbyOutput::StandbyOutput(std::unique_ptr<AudioSink> sink, TakeOver takeOver)
    : m_sink(std::move(sink)), m_takeOver(std::move(takeOver)) {
    // On the output's thread, or here when it is ready already: only a note for the thread.
    m_sink->SetReadyListener([this] {
        {
            const std::lock_guard lock(m_lock);
            m_ready = true;
        }
        m_changed.notify_one();
    });
    m_thread = std::thread([this] { AwaitReady(); });
}

StandbyOutput::~StandbyOutput() {
    {
        const std::lock_guard lock(m_lock);
        m_quit = true;
    }
    m_changed.notify_one();
    m_thread.join();
    // Not handed over: its reports must stop before the lock they take goes.
    if (m_sink != nullptr) {
        m_sink->SetReadyListener({});
        m_sink.reset();
    }
}

void StandbyOutput::AwaitReady() {
    {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [this] { return m_ready || m_quit; });
        if (m_quit) {
            return;
        }
    }
    // It plays from now on; a later reconnection is its own business.
    m_sink->SetReadyListener({});
    m_takeOver(std::move(m_sink));
}
