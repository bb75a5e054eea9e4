#include "recorder/input_latencies.h"

#include "settings/preference_data_module.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

constexpr int Missing = INT_MIN;

// An input's name as a key: characters that would end the key, start a
// section or a comment, or be trimmed are written as %XX.
std::string KeyPath(const std::string& input)
{
    std::string key;
    for (std::size_t i = 0; i < input.size(); ++i) {
        const auto c = static_cast<unsigned char>(input[i]);
        const bool edge = i == 0 || i + 1 == input.size();
        if (c < 0x20 || c == '%' || c == '\\' || c == '=' || c == ';' || c == '#' || c == '[' || c == ']'
            || (edge && c == ' ')) {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            key += escaped;
        } else {
            key += static_cast<char>(c);
        }
    }
    return "RecordLatency\\" + key;
}

} // namespace

TInputLatencies::TInputLatencies(std::string iniPath)
    : m_iniPath(std::move(iniPath))
{
}

std::string TInputLatencies::DefaultPath()
{
    return (std::filesystem::path(DefaultPreferencesPath()).parent_path() / "qxzelvora-latency.ini").string();
}

std::optional<double> TInputLatencies::RoundTrip(const std::string& input) const
{
    // The store writes its file when it goes: reading must not create one.
    std::error_code error;
    if (!std::filesystem::exists(m_iniPath, error))
        return std::nullopt;
    TPreferenceDataModule store(m_iniPath);
    const int ms = store.ReadPrefInteger(KeyPath(input), Missing);
    if (ms == Missing)
        return std::nullopt;
    return ms / 1000.0;
}

void TInputLatencies::Store(const std::string& input, double seconds) const
{
    // Written when the store goes, at the end of this call.
    TPreferenceDataModule store(m_iniPath);
    store.WritePrefInteger(KeyPath(input), static_cast<int>(std::lround(seconds * 1000)));
}
