#pragma once
// The program's one audio engine: started by each program's main before any
// window or command uses it, and stopped when main leaves. Pages, windows and
// commands receive it running and never start or stop it.

#include "engine/engine.h"

class TEngineSession {
public:
    // A failure is not reported here: every later open of a file then fails
    // with the engine's "not initialised" error and its message.
    explicit TEngineSession(int device);
    ~TEngineSession();
    TEngineSession(const TEngineSession&) = delete;
    TEngineSession& operator=(const TEngineSession&) = delete;

    bool Opened() const { return m_opened; }

private:
    bool m_opened;
};

// The tempo library must be the release the program was built against. When
// it is not, shows the version-mismatch box and returns false.
bool TempoLibraryMatches();
