/*
 * Holds the output-file rules that the job pages share: trimming a typed name, joining it to a
 * folder, refusing an input as the output, and asking before an overwrite. The last two can open
 * dialogs.
 */
#include "jobs/output_path.h"

#include "base/dialogs_service.h"
#include "base/file_names.h"
#include "base/translation.h"

#include <filesystem>

std::string TrimBlanks(const std::string& text)
{
    // Every byte up to space counts as blank, which covers tabs, newlines and other control
    // characters; UTF-8 multibyte bytes are all above it and are kept.
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string JoinOutputPath(const std::string& folder, const std::string& name)
{
    return folder.ends_with('/') ? folder + name : folder + '/' + name;
}

bool OutputIsNoInput(const std::string& path, const std::vector<std::string>& inputs)
{
    for (const std::string& input : inputs)
        if (IsSameFile(path, input)) {
            Dialogs().message(Tr("输出文件不能是源文件本身，请另选输出文件。"));
            return false;
        }
    return true;
}

bool ConfirmOverwrite(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return true;
    const std::string name = std::filesystem::path(path).filename().string();
    return Dialogs().question(Tr("目标文件已经存在"), Tr("文件“%s”已经存在，是否覆盖？", name), false);
}
