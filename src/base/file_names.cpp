/*
 * Splits paths at their last dot or slash with plain string searches, and compares files through
 * the error-code overloads of std::filesystem.
 */
#include "base/file_names.h"

#include <algorithm>
#include <filesystem>

namespace {

// Position of the extension's dot in the file-name part, or npos.
std::size_t extensionDot(const std::string& path)
{
    const std::size_t dot = path.find_last_of("./");
    // A slash after the last dot means the dot belongs to a folder: "dir.v/file" has no extension,
    // and "a.tar.gz" gives ".gz".
    return dot != std::string::npos && path[dot] == '.' ? dot : std::string::npos;
}

} // namespace

bool IsValidFileName(const std::string& name)
{
    return name.find_first_of("\\/:*?\"<>|") == std::string::npos;
}

std::string ExtractFileExt(const std::string& path)
{
    const std::size_t dot = extensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string LowerFileExt(const std::string& path)
{
    std::string ext = ExtractFileExt(path);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) {
        // Letters are shifted by hand so that the result does not depend on the locale.
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return ext;
}

std::string WithFormatExtension(const std::string& name, const std::string& ext)
{
    // ext must be given in lower case, since only the name's side is lowered.
    return LowerFileExt(name) == ext ? name : name + ext;
}

std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    return RemoveFileExt(path) + ext;
}

std::string RemoveFileExt(const std::string& path)
{
    // substr up to npos keeps the whole path when there is no extension.
    return path.substr(0, extensionDot(path));
}

bool IsSameFile(const std::string& a, const std::string& b)
{
    namespace fs = std::filesystem;
    if (a.empty() || b.empty())
        return false;
    std::error_code error;
    // equivalent compares device and inode, which also catches hard links.
    if (fs::exists(a, error) && fs::exists(b, error))
        return fs::equivalent(a, b, error);
    const fs::path canonicalA = fs::weakly_canonical(fs::absolute(a, error), error);
    if (error)
        return false;
    const fs::path canonicalB = fs::weakly_canonical(fs::absolute(b, error), error);
    return !error && canonicalA == canonicalB;
}

std::string AbsoluteOrAsGiven(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.string();
}
