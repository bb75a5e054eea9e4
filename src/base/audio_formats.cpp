/*
 * Holds the one table of openable formats and derives from it the extension test, the open-dialog
 * filter and the MIME list, so adding a row updates all three.
 */
#include "base/audio_formats.h"

#include "base/file_names.h"
#include "base/translation.h"

#include <algorithm>

const std::vector<AudioFormat>& OpenableFormats()
{
    // Built once, on first use; the returned reference stays valid for the rest of the run. A row
    // with an empty MIME list still makes its extension openable.
    static const std::vector<AudioFormat> formats = {
        { ".mp3", { "audio/mpeg", "audio/x-mp3" } },
        { ".wma", { "audio/x-ms-wma" } },
        { ".wav", { "audio/x-wav", "audio/wav" } },
        { ".m4a", { "audio/mp4", "audio/x-m4a" } },
        { ".m4r", { "audio/x-m4r" } },
        { ".aac", { "audio/aac" } },
        { ".flac", { "audio/flac", "audio/x-flac" } },
        { ".ogg", { "audio/ogg", "audio/x-vorbis+ogg" } },
        { ".oga", {} },
        { ".opus", { "audio/x-opus+ogg" } },
        { ".aif", { "audio/x-aiff" } },
        { ".aiff", {} },
        { ".ape", { "audio/ape" } },
        { ".wv", { "audio/x-wavpack" } },
        { ".mp2", { "audio/mp2" } },
        { ".ac3", { "audio/ac3" } },
        { ".amr", { "audio/amr" } },
        { ".mka", { "audio/x-matroska" } },
    };
    return formats;
}

bool IsOpenableAudioFile(const std::string& path)
{
    // ".MP3" lowers to ".mp3" and matches; a name without an extension gives "", which no row
    // holds.
    const std::string ext = LowerFileExt(path);
    const auto& formats = OpenableFormats();
    return std::any_of(
        formats.begin(), formats.end(), [&](const AudioFormat& f) { return f.extension == ext; });
}

std::string OpenDialogFilter()
{
    std::string names;
    std::string patterns;
    for (const AudioFormat& format : OpenableFormats()) {
        // substr(1) drops the dot, so ".mp3" then ".wma" build "mp3/wma" and "*.mp3;*.wma".
        names += (names.empty() ? "" : "/") + format.extension.substr(1);
        patterns += (patterns.empty() ? "*" : ";*") + format.extension;
    }
    return Tr("支持的格式 (%s)", names) + "|" + patterns
        + "|Mp3 (*.mp3)|*.mp3|Wma (*.wma)|*.wma|Wav (*.wav)|*.wav|" + Tr("所有文件 (*.*)") + "|*.*";
}

std::vector<std::string> OpenableMimeTypes()
{
    std::vector<std::string> types;
    for (const AudioFormat& format : OpenableFormats())
        for (const std::string& type : format.mimeTypes)
            if (std::find(types.begin(), types.end(), type) == types.end())
                types.push_back(type);
    return types;
}
