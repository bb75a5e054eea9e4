#pragma once
// The audio formats the program opens: one list behind the open dialogs' first
// filter, the joiner's add dialog, dropped files and folders, and the desktop
// entry's MIME types.

#include <string>
#include <vector>

struct AudioFormat {
    std::string extension; // lower case, dot included: ".mp3"
    std::vector<std::string> mimeTypes;
};

const std::vector<AudioFormat>& OpenableFormats();
// True when the name's extension (any case) is one of the openable formats'.
bool IsOpenableAudioFile(const std::string& path);
// A dialog filter whose first entry lists every openable format, then one
// entry for the formats most files come in, then all files:
// "支持的格式 (mp3/wma/wav/...)|*.mp3;*.wma;...|Mp3 (*.mp3)|*.mp3|...|所有文件 (*.*)|*.*".
std::string OpenDialogFilter();
// Every MIME type of the openable formats, in list order, without repeats.
std::vector<std::string> OpenableMimeTypes();
