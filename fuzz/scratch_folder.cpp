/*
 * Gives each fuzz input a named file in one temporary folder per process. ScratchFolder creates
 * the folder on first use through a function-local static and deletes it, with whatever is left
 * inside, at exit. Each TScratchFile writes its bytes when constructed and unlinks the file when
 * destroyed, so a later input reuses the name.
 */
#include "fuzz/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class TScratchFolder {
public:
    TScratchFolder()
    {
        const fs::path base = fs::temp_directory_path();
        std::string pattern = (base / "zv-fuzz-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a mutable string.
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a scratch folder in " + base.string());
        m_path = pattern;
    }
    ~TScratchFolder()
    {
        std::error_code error;
        // The error_code overload keeps this destructor from throwing during static destruction.
        fs::remove_all(m_path, error);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

const fs::path& ScratchFolder()
{
    static const TScratchFolder folder;
    return folder.Path();
}

} // namespace

TScratchFile::TScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size)
    : m_path((ScratchFolder() / name).string())
{
    std::FILE* file = std::fopen(m_path.c_str(), "wb");
    if (!file)
        throw std::runtime_error("cannot write " + m_path);
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose runs even after a short write, so the handle is closed before either throw.
    if (std::fclose(file) != 0 || !written)
        throw std::runtime_error("cannot write " + m_path);
}

TScratchFile::~TScratchFile()
{
    ::unlink(m_path.c_str());
}
