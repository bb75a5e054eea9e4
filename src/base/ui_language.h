#pragma once
// Which language the program speaks: Chinese to anyone who reads Chinese,
// English to everyone else, unless the preferences say otherwise.

#include "base/translation.h"

#include <string>
#include <vector>

// The user's languages, most wanted first, as locale names ("zh_CN.UTF-8",
// "en", "de-DE"): the list in LANGUAGE, then LC_ALL, LC_MESSAGES or LANG,
// the first that is set. The window takes Qt's list of them instead.
std::vector<std::string> EnvironmentUiLanguages();

// ZELVORA_LANGUAGE when it is "zh" or "en", else stored: a choice for one
// run over the preferences' (the tests pin their language with it without
// changing other programs' language, as LANGUAGE would).
std::string LanguagePreference(const std::string& stored);

// preference is "zh", "en" or "auto" (anything else reads as "auto"). Auto:
// the first of uiLanguages that is Chinese or English decides; none of them
// (or none at all) gives English.
TLanguage ChooseLanguage(const std::vector<std::string>& uiLanguages, const std::string& preference = "auto");
