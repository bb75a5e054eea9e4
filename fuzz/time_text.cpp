// The program's time texts: point texts, typed times and decimal seconds.

#include "base/time_text.h"
#include "base/app_error.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

void CheckPointText(const std::string& text)
{
    std::uint32_t ms = 0;
    try {
        ms = TimeTextToMs(text);
    } catch (const AppError&) {
        return;
    }
    const std::string shown = MsToTimeText(ms);
    std::uint32_t again = 0;
    try {
        again = TimeTextToMs(shown);
    } catch (const AppError&) {
        FuzzCheck(false, "the text of " + std::to_string(ms) + " ms (" + shown + ") reads back");
    }
    FuzzCheck(again == ms, "the text of " + std::to_string(ms) + " ms (" + shown + ") reads back to it");
}

// A typed time that reads is shown as a point text, which must read as typed
// too: the edits take back what they show.
void CheckTypedText(const std::string& text)
{
    const std::optional<std::uint32_t> ms = TypedTimeToMs(text);
    if (!ms)
        return;
    const std::string shown = MsToTimeText(*ms);
    FuzzCheck(TypedTimeToMs(shown) == ms,
        "the text of " + std::to_string(*ms) + " ms (" + shown + ") reads back to it");
}

void CheckSecondsText(const std::string& text)
{
    const std::uint32_t ms = SecondsTextToMs(text);
    // Whole milliseconds written as decimal seconds read back exactly.
    char shown[32];
    std::snprintf(shown, sizeof shown, "%u.%03u", ms / 1000, ms % 1000);
    FuzzCheck(SecondsTextToMs(shown) == ms, std::string(shown) + " s reads as " + std::to_string(ms) + " ms");
}

} // namespace

int FuzzTimeText(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckPointText(text);
    CheckTypedText(text);
    CheckSecondsText(text);
    return 0;
}

ZV_FUZZ_ENTRY(FuzzTimeText)
