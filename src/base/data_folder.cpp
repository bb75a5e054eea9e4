#include "base/data_folder.h"

#include "base/encoder_command.h"

#include <filesystem>

std::string DataFolder()
{
    const std::string installed = ProgramFolder() + "../share/zelvora/";
    std::error_code error;
    if (std::filesystem::is_directory(installed, error))
        return installed;
    return ProgramFolder();
}
