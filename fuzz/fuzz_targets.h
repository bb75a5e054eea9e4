#pragma once
// The fuzz targets' bodies: each takes one input, as libFuzzer hands it
// over, and returns 0. A fault shows as a sanitizer report, an escaping
// exception or a failed FuzzCheck.

#include <cstddef>
#include <cstdint>

// A file of any bytes opened as the program opens audio, with and without
// prescan and through the WMA opener; its first seconds decoded, a seek, freed.
int FuzzAudioFile(const std::uint8_t* data, std::size_t size);
// An equalizer preset file loaded, saved back and loaded again.
int FuzzEqPreset(const std::uint8_t* data, std::size_t size);
// A preferences file read, changed, written and read again.
int FuzzPreferences(const std::uint8_t* data, std::size_t size);
// Point texts and decimal seconds parsed, formatted and parsed again.
int FuzzTimeText(const std::uint8_t* data, std::size_t size);
// The encoder's command-line splitter; the input's NUL-separated words
// quoted, joined and split again.
int FuzzCommandLine(const std::uint8_t* data, std::size_t size);
// zelvora-cli's options, one argument per NUL-separated part of the input.
int FuzzCliOptions(const std::uint8_t* data, std::size_t size);

// libFuzzer's entry for the executable built from one target's file.
#ifdef ZV_LIBFUZZER
#define ZV_FUZZ_ENTRY(body)                                                                                  \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                        \
    {                                                                                                        \
        return body(data, size);                                                                             \
    }
#else
#define ZV_FUZZ_ENTRY(body)
#endif
