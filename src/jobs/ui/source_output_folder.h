#pragma once
// Where "输出到源文件所在的目录" puts a job's output. GUI thread only (it may
// create a folder and reads the desktop's standard locations).

#include <string>

// The program's folder for its own files, the recording among them:
// "qxzelvora" in the user's data location.
std::string ProgramDataFolder();
// sourcePath's folder; the user's music folder (created when missing) for a
// source inside ProgramDataFolder() or the shipped DataFolder(), which are
// hidden or not the user's to write in. Throws AppError when the music
// folder cannot be created.
std::string OutputFolderBesideSource(const std::string& sourcePath);
