#pragma once
// A compiled gettext catalogue (.mo, as msgfmt writes it): the translation of
// each text, read whole into memory. Texts with a context are not used by the
// program and are skipped.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class TMessageCatalogue {
public:
    // std::nullopt when file cannot be read or is not a catalogue.
    static std::optional<TMessageCatalogue> Load(const std::string& file);

    // The translation of text; nullptr when the catalogue has none. The
    // pointer lives as long as the catalogue.
    const char* Find(const char* text) const;
    // The translation of text (a text with plural forms) for count things;
    // nullptr when the catalogue has none. Forms are chosen by English's rule
    // (one, other): English is the one catalogue the program ships.
    const char* FindPlural(const char* text, unsigned long count) const;

private:
    std::unordered_map<std::string, std::string> m_translations;
    std::unordered_map<std::string, std::vector<std::string>> m_plurals;
};
