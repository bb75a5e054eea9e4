#pragma once
// Whether a sound server (PulseAudio, or PipeWire's Pulse service) is there to
// record through, which decides the recording-input model.

// True when a server takes a connection on the address a Pulse client would
// use: each entry of $PULSE_SERVER in turn ("unix:PATH" or a PATH; "HOST",
// "HOST:PORT", "tcp:HOST[:PORT]", "[IPV6]:PORT", port 4713 by default; a
// "{…}" prefix is ignored); without it the user's socket
// $XDG_RUNTIME_DIR/pulse/native, then the system-wide /var/run/pulse/native.
// Only connects, speaks nothing; a network address gets one second. Any thread.
bool SoundServerAnswers();
