// The preferences file.

#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/scratch_folder.h"
#include "settings/preference_data_module.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

// The keys the program reads (the equalizer's default bands) and a key
// without a section, which lands in the default one.
const std::array<std::string, 11> Paths { "EqDefault\\f70", "EqDefault\\f180", "EqDefault\\f320",
    "EqDefault\\f600", "EqDefault\\f1000", "EqDefault\\f3000", "EqDefault\\f6000", "EqDefault\\f12000",
    "EqDefault\\f14000", "EqDefault\\f16000", "LastTab" };

const std::string TextPath = "Dialogs\\OpenFolder";

std::array<int, Paths.size()> ReadAll(TPreferenceDataModule& preferences)
{
    std::array<int, Paths.size()> values {};
    for (std::size_t i = 0; i < Paths.size(); ++i)
        values[i] = preferences.ReadPrefInteger(Paths[i], -1000);
    return values;
}

} // namespace

int FuzzPreferences(const std::uint8_t* data, std::size_t size)
{
    const TScratchFile file("preferences.ini", data, size);
    std::array<int, Paths.size()> written {};
    // Any bytes as a text, as a path of the user's may hold.
    const std::string text(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
    {
        TPreferenceDataModule preferences(file.Path());
        written = ReadAll(preferences);
        written[0] = written[0] == 15 ? -15 : written[0] + 1;
        preferences.WritePrefInteger(Paths[0], written[0]);
        preferences.WritePrefString(TextPath, text);
    }
    // The file written on the way out holds what was read and the changes.
    TPreferenceDataModule reread(file.Path());
    FuzzCheck(ReadAll(reread) == written, "preferences written read back");
    FuzzCheck(reread.ReadPrefString(TextPath, {}) == text, "text written read back");
    return 0;
}

ZV_FUZZ_ENTRY(FuzzPreferences)
