/*
 * Turns the URLs of a drop into local paths. Dropped files are kept whatever their type, while
 * folders are expanded one level, keeping only the entries that pass IsOpenableAudioFile.
 */
#include "base/ui/dropped_files.h"

#include "base/audio_formats.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

std::vector<std::string> DroppedFiles(const QMimeData& data)
{
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile())
            continue;
        const QFileInfo dropped(url.toLocalFile());
        if (dropped.isFile()) {
            files.push_back(dropped.filePath().toStdString());
            continue;
        }
        if (!dropped.isDir())
            continue;
        const QDir folder(dropped.filePath());
        // QDir::Files without QDir::Hidden lists neither hidden files nor subfolders, and
        // QDir::Name sorts them.
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
            const std::string path = folder.filePath(name).toStdString();
            if (IsOpenableAudioFile(path))
                files.push_back(path);
        }
    }
    return files;
}
