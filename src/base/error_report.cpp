/*
 * Reports escaped errors, adding a final dot according to the text's last UTF-8 character.
 */
#include "base/error_report.h"

#include "base/app_error.h"
#include "base/dialogs_service.h"

#include <exception>

namespace {

// The code point of the last UTF-8 character; a stray byte counts as itself.
char32_t lastCharacter(const std::string& text)
{
    // text must not be empty. At most three continuation bytes are walked back.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
        --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    const std::size_t length = text.size() - start;
    const std::size_t expected = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (expected != length)
        return static_cast<unsigned char>(text.back());
    // For E9 94 99 the lead keeps its low four bits, 0x9, which gives 0x254 and then 0x9519.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = start + 1; i < text.size(); ++i)
        code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3F);
    return code;
}

} // namespace

void ShowErrorReport(const std::string& text)
{
    // An ending ")", as in "(41)", sorts below "." and gets no dot.
    const bool addDot = !text.empty() && lastCharacter(text) > U'.';
    Dialogs().show(ApplicationTitle, addDot ? text + "." : text, DialogIcon::Error);
}

bool ReportErrors(const std::function<bool()>& dispatch)
{
    try {
        return dispatch();
    } catch (const CancelledError& cancelled) {
        Dialogs().message(cancelled.what());
        return true;
    } catch (const std::exception& error) {
        ShowErrorReport(error.what());
        return true;
    }
}
