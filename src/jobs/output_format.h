#pragma once
// The two formats a job writes, chosen once where the user chooses (a menu
// item, a command-line option) and passed on as this type.

#include <optional>
#include <string>

enum class TOutputFormat { Mp3, M4r };

// "mp3" or "m4r" in any case; nothing for any other text.
std::optional<TOutputFormat> ParseOutputFormat(const std::string& text);
// "mp3" or "m4r": the save dialog's default extension.
const char* FormatExtension(TOutputFormat format);
// The one owner of the ringtone's extension rule: an M4R output's extension
// is replaced by ".m4r" (added when there is none); an MP3 name stays as typed.
std::string WithFormatExtension(const std::string& path, TOutputFormat format);
// The command line of the format's encoder writing outputPath at kbps
// kbit/s. Throws AppError when the encoder is missing.
std::string EncoderCommandFor(TOutputFormat format, int kbps, const std::string& outputPath);
