/*
 * Reads a gettext .mo file into memory through TMoFile, which bounds-checks every word it reads,
 * and sorts its entries into a singular map and a plural map that Find and FindPlural query.
 * ReadMagic must run before the header words are read, since it decides their byte order.
 */
#include "base/message_catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr std::uint32_t Magic = 0x950412de;
constexpr std::uint32_t SwappedMagic = 0xde120495;

// The catalogue's bytes with msgfmt's header: words in the writer's byte
// order, tables of (length, offset) pairs.
class TMoFile {
public:
    explicit TMoFile(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }

    std::optional<std::uint32_t> Word(std::size_t offset) const
    {
        // The checks run in this order so that size minus offset cannot wrap, because offsets
        // taken from the file may point anywhere.
        if (offset > m_bytes.size() || m_bytes.size() - offset < 4)
            return std::nullopt;
        std::uint32_t word = 0;
        // memcpy allows an unaligned offset.
        std::memcpy(&word, m_bytes.data() + offset, 4);
        return m_swapped ? __builtin_bswap32(word) : word;
    }

    bool ReadMagic()
    {
        const auto magic = Word(0);
        // A file shorter than one word gives nothing, which matches neither magic.
        m_swapped = magic == SwappedMagic;
        return magic == Magic || m_swapped;
    }

    // The string of entry index in the table at tableOffset.
    std::optional<std::string> Entry(std::uint32_t tableOffset, std::uint32_t index) const
    {
        // Each table entry is two words, length then offset, so entry index starts 8 × index bytes
        // in.
        const std::size_t at = tableOffset + std::size_t { index } * 8;
        const auto length = Word(at);
        const auto offset = Word(at + 4);
        if (!length || !offset || *offset > m_bytes.size() || m_bytes.size() - *offset < *length)
            return std::nullopt;
        return m_bytes.substr(*offset, *length);
    }

private:
    std::string m_bytes;
    bool m_swapped = false;
};

} // namespace

std::optional<TMessageCatalogue> TMessageCatalogue::Load(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    TMoFile mo(std::string(std::istreambuf_iterator<char>(in), {}));
    if (in.bad() || !mo.ReadMagic())
        return std::nullopt;
    // The header words at 8, 12 and 16 are the entry count and the offsets of the original and
    // translation tables.
    const auto count = mo.Word(8);
    const auto originals = mo.Word(12);
    const auto translations = mo.Word(16);
    if (!count || !originals || !translations)
        return std::nullopt;
    TMessageCatalogue catalogue;
    for (std::uint32_t i = 0; i < *count; ++i) {
        auto original = mo.Entry(*originals, i);
        auto translation = mo.Entry(*translations, i);
        // One bad entry rejects the whole catalogue rather than leaving it partial.
        if (!original || !translation)
            return std::nullopt;
        // The header has an empty text; a context holds a separator byte.
        if (original->empty() || original->find('\x04') != std::string::npos)
            continue;
        // Plural forms: the text, a zero byte and its plural; the forms of
        // the translation each end with a zero byte but the last.
        if (const auto singular = original->find('\0'); singular != std::string::npos) {
            std::vector<std::string> forms;
            for (std::size_t from = 0; from <= translation->size();) {
                // "a", a zero byte, then "b" gives the forms "a" and "b". An empty translation
                // yields one empty form, so the list is never empty.
                const std::size_t end = std::min(translation->find('\0', from), translation->size());
                forms.push_back(translation->substr(from, end - from));
                from = end + 1;
            }
            // emplace keeps the first of duplicate keys.
            catalogue.m_plurals.emplace(original->substr(0, singular), std::move(forms));
            continue;
        }
        catalogue.m_translations.emplace(std::move(*original), std::move(*translation));
    }
    return catalogue;
}

const char* TMessageCatalogue::Find(const char* text) const
{
    const auto it = m_translations.find(text);
    return it == m_translations.end() ? nullptr : it->second.c_str();
}

const char* TMessageCatalogue::FindPlural(const char* text, unsigned long count) const
{
    const auto it = m_plurals.find(text);
    if (it == m_plurals.end())
        return nullptr;
    // A count of 1 picks form 0, and any other count, 0 included, picks form 1, clamped to the
    // last form there is.
    const std::size_t form = std::min<std::size_t>(count == 1 ? 0 : 1, it->second.size() - 1);
    // An empty form counts as untranslated.
    return it->second[form].empty() ? nullptr : it->second[form].c_str();
}
