/*
 * Maps the user's format text to TOutputFormat, and each format to its extension, its output name
 * and its encoder command. Only an exact match gives M4r, and every other branch falls to Mp3.
 */
#include "jobs/output_format.h"

#include "base/encoder_command.h"
#include "base/file_names.h"

#include <strings.h>

std::optional<TOutputFormat> ParseOutputFormat(const std::string& text)
{
    if (strcasecmp(text.c_str(), "mp3") == 0)
        return TOutputFormat::Mp3;
    if (strcasecmp(text.c_str(), "m4r") == 0)
        return TOutputFormat::M4r;
    return std::nullopt;
}

const char* FormatExtension(TOutputFormat format)
{
    return format == TOutputFormat::M4r ? "m4r" : "mp3";
}

std::string WithFormatExtension(const std::string& path, TOutputFormat format)
{
    // Replaces rather than appends, so "a.mp3" becomes "a.m4r", not "a.mp3.m4r"; any other name
    // goes through the general extension rule.
    if (format == TOutputFormat::M4r && LowerFileExt(path) == ".mp3")
        return ChangeFileExt(path, ".m4r");
    return WithFormatExtension(path, std::string(".") + FormatExtension(format));
}

std::string EncoderCommandFor(TOutputFormat format, int kbps, const std::string& outputPath)
{
    return format == TOutputFormat::M4r ? M4rEncoderCommand(kbps, outputPath)
                                        : Mp3EncoderCommand(kbps, outputPath);
}
