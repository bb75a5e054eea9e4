/*
 * Keeps the current message catalogue in an atomic pointer, with null meaning Chinese, and answers
 * text lookups against it. SetLanguage loads each catalogue file once into a map that is never
 * emptied, then publishes it. Tr, TrFormat and TrPluralFormat read the pointer and fall back to
 * the text itself when there is no catalogue or no entry. The two format functions then substitute
 * values through Insert.
 */
#include "base/translation.h"

#include "base/data_folder.h"
#include "base/message_catalogue.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Catalogues stay loaded until the program ends, so a translation Tr() handed
// out stays valid after the language changes.
std::mutex LoadedMutex;
std::map<std::string, std::unique_ptr<const TMessageCatalogue>> Loaded;

// nullptr: Chinese. Written by SetLanguage, read by Tr() on any thread.
std::atomic<const TMessageCatalogue*> Current { nullptr };

const TMessageCatalogue* LoadCatalogue(const std::string& file)
{
    const std::lock_guard lock(LoadedMutex);
    // operator[] leaves an empty slot for a file that fails to load, so a later call tries to load
    // it again.
    auto& slot = Loaded[file];
    if (!slot) {
        auto catalogue = TMessageCatalogue::Load(file);
        if (!catalogue)
            return nullptr;
        slot = std::make_unique<const TMessageCatalogue>(std::move(*catalogue));
    }
    return slot.get();
}

} // namespace

bool SetLanguage(TLanguage language, const std::string& catalogueFile)
{
    const TMessageCatalogue* catalogue
        = language == TLanguage::English ? LoadCatalogue(catalogueFile) : nullptr;
    Current = catalogue;
    // English with an unreadable catalogue stores null, so CurrentLanguage then reports Chinese.
    return language == TLanguage::Chinese || catalogue;
}

bool SetLanguage(TLanguage language)
{
    return SetLanguage(language, EnglishCatalogueFile());
}

TLanguage CurrentLanguage()
{
    return Current.load() ? TLanguage::English : TLanguage::Chinese;
}

std::string EnglishCatalogueFile()
{
    return DataFolder() + "locale/en/LC_MESSAGES/zelvora.mo";
}

const char* Tr(const char* text)
{
    const TMessageCatalogue* catalogue = Current.load();
    const char* translation = catalogue ? catalogue->Find(text) : nullptr;
    return translation ? translation : text;
}

namespace {

std::string Insert(std::string_view pattern, std::initializer_list<std::string_view> values)
{
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        // A lone '%' at the end of the pattern is copied as it is.
        if (pattern[i] != '%' || i + 1 == pattern.size()) {
            out += pattern[i];
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %s takes the next value, %N$s the N-th; anything else is kept.
        std::size_t index = next;
        std::size_t end = i + 1;
        // Only one digit, 1 to 9, is read as a position, so "%1$s" is index 0. The check end + 2 <
        // size makes sure a character follows the '$'.
        if (pattern[end] >= '1' && pattern[end] <= '9' && end + 2 < pattern.size()
            && pattern[end + 1] == '$') {
            index = static_cast<std::size_t>(pattern[end] - '1');
            end += 2;
        }
        // For an unknown conversion, or a position past the values, only the '%' is copied; the
        // characters after it are copied on later turns.
        if (pattern[end] != 's' || index >= values.size()) {
            out += pattern[i];
            continue;
        }
        out += values.begin()[index];
        // After a positional value, a plain %s takes the one that follows it: in "%2$s %s" the %s
        // takes the third value.
        next = index + 1;
        i = end;
    }
    return out;
}

} // namespace

std::string TrFormat(const char* text, std::initializer_list<std::string_view> values)
{
    return Insert(Tr(text), values);
}

std::string TrPluralFormat(
    const char* text, unsigned long count, std::initializer_list<std::string_view> values)
{
    const TMessageCatalogue* catalogue = Current.load();
    // The count chooses the plural form; with no catalogue the Chinese text is used for any count.
    const char* translation = catalogue ? catalogue->FindPlural(text, count) : nullptr;
    return Insert(translation ? translation : text, values);
}
