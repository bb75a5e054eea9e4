/*
 * Opens audio files through the engine. When the engine refuses, it throws an AppError whose
 * message explains the engine's code, and for a file that cannot be opened it asks the filesystem
 * why.
 */
#include "base/audio_stream.h"

#include "base/app_error.h"
#include "base/file_names.h"
#include "base/translation.h"

#include <filesystem>
#include <unistd.h>

namespace engine = zv::engine;

namespace {

// Why the engine's "cannot be opened" happened, as far as the file shows it.
std::string UnopenedReason(const std::string& fileName)
{
    std::error_code error;
    // The error_code form never throws: a missing file shows in the status type, and other
    // failures set error. Permission is tested first, because a folder on the path that cannot be
    // searched fails here.
    const auto status = std::filesystem::status(fileName, error);
    if (error == std::errc::permission_denied)
        return Tr("没有读取权限");
    if (error || status.type() == std::filesystem::file_type::not_found)
        return Tr("找不到文件");
    if (status.type() == std::filesystem::file_type::directory)
        return Tr("这是一个目录");
    // By now the file exists and is not a folder, so only its own read permission is left to test.
    if (::access(fileName.c_str(), R_OK) != 0)
        return Tr("没有读取权限");
    return Tr("无法读取文件");
}

std::string OpenFailureReason(int code, const std::string& fileName)
{
    switch (code) {
    case engine::FileOpen:
        return UnopenedReason(fileName);
    case engine::FileFormat:
        return Tr("不支持的文件格式");
    case engine::WmaProtected:
        return Tr("该文件设置了版权保护");
    case engine::WmaUnavailable:
        return Tr("Windows Media Player版本过低，请升级到9.0或以上版本");
    case engine::DecoderLibraryMissing:
        return Tr("找不到解码库 FFmpeg，请重新安装本程序");
    default:
        return Tr("无法读取文件");
    }
}

} // namespace

engine::Handle OpenAudioStream(const std::string& fileName, std::uint32_t flags, bool prescan)
{
    const std::string ext = LowerFileExt(fileName);
    if (prescan)
        flags |= engine::StreamPrescan;
    const engine::Handle stream = ext == ".wma" ? engine::streamCreateWmaFile(fileName, flags)
                                                : engine::streamCreateFile(fileName, flags);
    if (stream != 0)
        return stream;
    // Read right after the failed call, before anything else can change the engine's last error.
    const int code = engine::lastError();
    const std::string codeText = "(" + std::to_string(code) + ")";
    // No file is at fault without a sound card.
    if (code == engine::NotInitialised)
        throw AppError(Tr("初始化失败，请检查是否安装了声卡及其驱动程序。%s", codeText), code);
    throw AppError(Tr("文件打开失败：%s %s %s", OpenFailureReason(code, fileName), fileName, codeText), code);
}
