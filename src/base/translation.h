#pragma once
// The program's texts in the user's language. Texts are written in Chinese in
// the code and marked with Tr() (or N_() where a table holds them and Tr()
// translates them where they are shown); the English ones come from a gettext
// catalogue (po/en.po, compiled by msgfmt to DataFolder()
// locale/en/LC_MESSAGES/zelvora.mo). Chinese needs no catalogue: a text is its
// own Chinese translation, and so is a text the catalogue lacks.
//
// TrPlural() translates a text that shows a count of things.
//
// Inserted values are "%s" in a text, or "%1$s", "%2$s" where a translation
// puts them in another order; "%%" is a percent sign. msgfmt checks that a
// translation inserts the same values.

#include <string>
#include <string_view>

// Marks a text for the catalogue without translating it.
#define N_(text) text

// A Chinese text that is data, not shown (a word matched in a device's name):
// never translated.
constexpr const char* Verbatim(const char* text)
{
    return text;
}

enum class TLanguage { Chinese, English };

// From now on every text is in language. English loads its catalogue from
// catalogueFile; when that cannot be read, texts stay Chinese and false is
// returned. Called at start-up before other threads run (and by tests between
// tests); Tr() may then be called from any thread.
bool SetLanguage(TLanguage language, const std::string& catalogueFile);
// SetLanguage with the shipped catalogue.
bool SetLanguage(TLanguage language);
TLanguage CurrentLanguage();

// The shipped English catalogue: DataFolder() + locale/en/LC_MESSAGES/zelvora.mo.
std::string EnglishCatalogueFile();

// text in the current language. The result lives as long as the program.
const char* Tr(const char* text);

// text in the current language with each %s (%N$s) replaced by the value in
// that place.
std::string TrFormat(const char* text, std::initializer_list<std::string_view> values);

template <typename... Values> std::string Tr(const char* text, const Values&... values)
{
    return TrFormat(text, { std::string_view(values)... });
}

// A text that shows a count of things: Chinese has one form, English a form
// for one thing and one for more (the catalogue's plural forms).
std::string TrPluralFormat(
    const char* text, unsigned long count, std::initializer_list<std::string_view> values);

template <typename... Values>
std::string TrPlural(const char* text, unsigned long count, const Values&... values)
{
    return TrPluralFormat(text, count, { std::string_view(values)... });
}
