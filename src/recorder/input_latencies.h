#pragma once
// The calibrated round trip from the output to each input that hears it (a
// microphone near the speakers, a loopback cable), by the input's name as the
// recorder lists it: the calibration stores it, and mixed recordings from that
// input, in the window and on the command line, use it.
//
// A file of its own beside the preferences ($XDG_CONFIG_HOME/
// qxzelvora-latency.ini, section [RecordLatency], milliseconds), read and
// written at once: the window writes its preferences from memory when it
// closes, which would drop a figure the command line stored meanwhile.

#include <optional>
#include <string>

class TInputLatencies {
public:
    explicit TInputLatencies(std::string iniPath = DefaultPath());

    static std::string DefaultPath();

    // Seconds; none when the input was never calibrated.
    std::optional<double> RoundTrip(const std::string& input) const;
    // Throws nothing: a file that cannot be written keeps the old figure.
    void Store(const std::string& input, double seconds) const;

private:
    std::string m_iniPath;
};
