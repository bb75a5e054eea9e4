#pragma once
// A compiled gettext catalogue (.mo, as msgfmt writes it): the translation of
// each text, read whole into memory. Texts with a context or plural forms are
// not used by the program and are skipped.

#include <optional>
#include <string>
#include <unordered_map>

class TMessageCatalogue {
public:
    // std::nullopt when file cannot be read or is not a catalogue.
    static std::optional<TMessageCatalogue> Load(const std::string& file);

    // The translation of text; nullptr when the catalogue has none. The
    // pointer lives as long as the catalogue.
    const char* Find(const char* text) const;

private:
    std::unordered_map<std::string, std::string> m_translations;
};
