/*
 * Finds folders from the Linux /proc/self/exe link and falls back to the working folder when the
 * link cannot be read.
 */
#include "base/data_folder.h"

#include <filesystem>

namespace fs = std::filesystem;

std::string ProgramFolder()
{
    std::error_code error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return exe.parent_path().string() + '/';
}

std::string DataFolder()
{
    const std::string installed = ProgramFolder() + "../share/zelvora/";
    std::error_code error;
    // A failed check counts as not installed.
    if (fs::is_directory(installed, error))
        return installed;
    return ProgramFolder();
}
