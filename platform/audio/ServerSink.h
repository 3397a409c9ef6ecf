// An output through the desktop's sound server: it connects on a thread of its own, may not
// have reached a server yet, and keeps itself connected when the server goes and comes back.
#pragma once

#include <cstdint>

#include "platform/audio/AudioSink.h"

class ServerSink : public AudioSink {
public:
    std::int32_t Rate() const { return m_rate; }
    // Waits (a second at most from the sink's start) for whether a server answers.
    virtual void AwaitReached() = 0;
    // Whether a server answered; only known after AwaitReached.
    virtual bool Reached() const = 0;

protected:
    explicit ServerSink(std::int32_t rate) : m_rate(rate) {}

private:
    std::int32_t m_rate;
};
