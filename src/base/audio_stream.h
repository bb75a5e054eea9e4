#pragma once
// Opens every audio file the program reads.

#include "engine/engine.h"

#include <cstdint>
#include <string>

// flags: 0 (playable) or zv::engine::StreamDecode; prescan adds exact seeking.
// Names ending in ".wma" (any case) go to the WMA opener. Never returns 0:
// throws AppError with the engine's code and the whole message, which names
// the file: "文件打开失败：找不到文件 /music/a.mp3 (2)". Callers add no
// file name or "文件打开失败" of their own.
zv::engine::Handle OpenAudioStream(const std::string& fileName, std::uint32_t flags, bool prescan);
