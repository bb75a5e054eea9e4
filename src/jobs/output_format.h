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
// The rule for an output name the user gives (the pages, zelvora-cli): the
// format's extension is added unless the name ends in it ("ring" gives
// "ring.mp3", "a.wav" gives "a.wav.mp3"); only an M4R named ".mp3", the
// page's proposal for either format, has that extension replaced ("a.mp3"
// gives "a.m4r").
std::string WithFormatExtension(const std::string& path, TOutputFormat format);
// The command line of the format's encoder writing outputPath at kbps
// kbit/s. Throws AppError when the encoder is missing.
std::string EncoderCommandFor(TOutputFormat format, int kbps, const std::string& outputPath);
