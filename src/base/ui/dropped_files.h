#pragma once
// What a drag from a file manager brings: the pages take files and folders
// dropped on them by the same rule. GUI thread only.

#include <string>
#include <vector>

class QMimeData;

// The local files of a drag, in the order dragged: a folder stands for the
// audio files directly in it (IsOpenableAudioFile; hidden ones left out),
// sorted by name; what is neither a file nor a folder is left out. Paths are
// UTF-8.
std::vector<std::string> DroppedFiles(const QMimeData& data);
