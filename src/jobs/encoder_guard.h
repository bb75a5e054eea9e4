#pragma once
// Owns an engine encoder for the length of a job: an abandoned job stops it,
// so the encoder has closed its file before the partial output is removed.

#include "engine/engine.h"

#include <utility>

class TEncoderGuard {
public:
    explicit TEncoderGuard(zv::engine::Handle encoder)
        : m_encoder(encoder)
    {
    }
    ~TEncoderGuard()
    {
        if (m_encoder)
            zv::engine::encodeStop(m_encoder);
    }
    TEncoderGuard(const TEncoderGuard&) = delete;
    TEncoderGuard& operator=(const TEncoderGuard&) = delete;

    zv::engine::Handle Get() const { return m_encoder; }
    // Waits until the encoder has finished its file; false, with the
    // engine's error recorded, when it failed.
    bool Stop() { return zv::engine::encodeStop(std::exchange(m_encoder, 0)); }

private:
    zv::engine::Handle m_encoder;
};
