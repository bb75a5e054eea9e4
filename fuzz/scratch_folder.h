#pragma once
// Where the fuzz targets put the files that a parser reachable only through
// a path reads: one folder per process in the temporary folder ($TMPDIR;
// scripts/fuzz.sh points it into memory), removed when the process ends.

#include <cstddef>
#include <cstdint>
#include <string>

class TScratchFile {
public:
    // Writes data to name in the process's scratch folder, replacing it.
    TScratchFile(const std::string& name, const std::uint8_t* data, std::size_t size);
    // Removes the file.
    ~TScratchFile();
    TScratchFile(const TScratchFile&) = delete;
    TScratchFile& operator=(const TScratchFile&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};
