/*
 * Works out the interface language from environment variables and a stored preference.
 * EnvironmentUiLanguages gathers locale names, LanguagePreference lets ZELVORA_LANGUAGE override
 * the stored choice, and ChooseLanguage reduces both to Chinese or English.
 */
#include "base/ui_language.h"

#include <algorithm>
#include <cstdlib>

namespace {

std::string Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The language part of a locale name: "zh" of "zh_CN.UTF-8" and "zh-Hans".
std::string LanguageOf(const std::string& locale)
{
    // When there is no separator, npos makes substr take the whole name. Only ASCII letters are
    // lowered, so "ZH_TW" becomes "zh".
    const std::size_t end = locale.find_first_of("_-.@");
    std::string language = locale.substr(0, end);
    for (char& c : language)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return language;
}

} // namespace

std::vector<std::string> EnvironmentUiLanguages()
{
    std::vector<std::string> languages;
    const std::string list = Variable("LANGUAGE");
    for (std::size_t from = 0; from < list.size();) {
        // Empty items, as in "en::zh" or after a trailing colon, are skipped.
        const std::size_t colon = std::min(list.find(':', from), list.size());
        if (colon > from)
            languages.push_back(list.substr(from, colon - from));
        from = colon + 1;
    }
    // Only the first of these three that is set and not empty is added.
    for (const char* name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        if (const std::string locale = Variable(name); !locale.empty()) {
            languages.push_back(locale);
            break;
        }
    }
    return languages;
}

std::string LanguagePreference(const std::string& stored)
{
    const std::string chosen = Variable("ZELVORA_LANGUAGE");
    return chosen == "zh" || chosen == "en" ? chosen : stored;
}

TLanguage ChooseLanguage(const std::vector<std::string>& uiLanguages, const std::string& preference)
{
    if (preference == "zh")
        return TLanguage::Chinese;
    if (preference == "en")
        return TLanguage::English;
    for (const std::string& locale : uiLanguages) {
        // A "C" or "POSIX" locale reads as "c" or "posix" and matches neither language.
        const std::string language = LanguageOf(locale);
        if (language == "zh")
            return TLanguage::Chinese;
        if (language == "en")
            return TLanguage::English;
    }
    return TLanguage::English;
}
