#include "joiner/join_output_name.h"

#include "base/file_names.h"

#include <filesystem>

namespace {

// Bytes of the UTF-8 character at text[at]; 1 for a byte that starts none.
std::size_t CharacterBytes(const std::string& text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
    if (at + bytes > text.size())
        return 1;
    for (std::size_t i = 1; i < bytes; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
            return 1;
    return bytes;
}

// The names were once limited in bytes of a code page holding CJK in two
// bytes: ASCII counts 1, any other character 2.
std::size_t CharacterUnits(const std::string& text, std::size_t at)
{
    return static_cast<unsigned char>(text[at]) < 0x80 ? 1 : 2;
}

// text, or its first whole characters of at most keep units when it has
// limit units or more.
std::string LimitUnits(const std::string& text, std::size_t limit, std::size_t keep)
{
    std::size_t units = 0;
    std::size_t keptBytes = 0;
    for (std::size_t at = 0; at < text.size(); at += CharacterBytes(text, at)) {
        units += CharacterUnits(text, at);
        if (units <= keep)
            keptBytes = at + CharacterBytes(text, at);
    }
    return units >= limit ? text.substr(0, keptBytes) : text;
}

} // namespace

std::string JoinOutputName(const std::vector<std::string>& files)
{
    std::string name;
    for (const std::string& file : files) {
        const std::string base = RemoveFileExt(std::filesystem::path(file).filename().string());
        if (base.empty())
            continue;
        if (!name.empty())
            name += '_';
        name += base;
    }
    return LimitUnits(name, 120, 60) + ".mp3";
}
