/*
 * Picks the folder for output placed beside its source: the source's own folder, unless it lies
 * inside the program's data folder or DataFolder(), when the user's music folder, created if
 * missing, is used instead. Folders are compared after resolving links.
 */
#include "jobs/ui/source_output_folder.h"

#include "base/app_error.h"
#include "base/data_folder.h"
#include "base/translation.h"

#include <QDir>
#include <QStandardPaths>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Compared link-resolved, so a path reaching the folder another way still
// counts as inside it.
bool IsInside(const fs::path& path, const std::string& folder)
{
    std::error_code error;
    const fs::path base = fs::weakly_canonical(folder, error);
    // A folder that cannot be resolved contains nothing.
    if (error || base.empty())
        return false;
    const fs::path relative = fs::weakly_canonical(path, error).lexically_relative(base);
    // Example: with base /d, /d/rec gives "rec" and counts; /d gives "." and counts; /e gives
    // "../e" and does not.
    return !error && !relative.empty() && *relative.begin() != "..";
}

} // namespace

std::string ProgramDataFolder()
{
    return (
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/qxzelvora"))
        .toStdString();
}

std::string OutputFolderBesideSource(const std::string& sourcePath)
{
    const fs::path folder = fs::path(sourcePath).parent_path();
    // A bare file name has no folder, and "" is returned for the caller to refuse.
    if (folder.empty() || (!IsInside(folder, ProgramDataFolder()) && !IsInside(folder, DataFolder())))
        return folder.string();
    const QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty() || !QDir().mkpath(music))
        throw AppError(Tr("无法创建音乐目录：%s。请直接指定输出目录。", music.toStdString()));
    return music.toStdString();
}
