/*
 * Refuses an existing output path by throwing AppError unless force is set.
 */
#include "existing_output.h"

#include "base/app_error.h"
#include "base/translation.h"

#include <filesystem>

void RefuseExistingOutput(const std::string& output, bool force)
{
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as existing; a failed status
    // read counts as absent.
    if (!force && std::filesystem::exists(std::filesystem::symlink_status(output, error)))
        throw AppError(Tr("文件“%s”已经存在。要覆盖它，请加上 --force。", output));
}
