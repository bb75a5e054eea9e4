#pragma once
// Files dragged from a file manager as Qt delivers them to a widget: the drag
// entering it, then the drop. For widget tests only (it needs Qt, which the
// support library does not link).

#include <QCoreApplication>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace zvtest {

// The paths as the file URLs a file manager puts on a drag, in order.
inline std::unique_ptr<QMimeData> FileDrag(const std::vector<std::string>& paths)
{
    QList<QUrl> urls;
    for (const std::string& path : paths)
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
    auto data = std::make_unique<QMimeData>();
    data->setUrls(urls);
    return data;
}

// Whether target takes a drag of data entering it.
inline bool DragEnter(QWidget* target, const QMimeData& data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QCoreApplication::sendEvent(target, &enter);
    return enter.isAccepted();
}

// Drags data onto target and drops it there; whether the drop was taken.
inline bool DropFiles(QWidget* target, const QMimeData& data)
{
    if (!DragEnter(target, data))
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

} // namespace zvtest
