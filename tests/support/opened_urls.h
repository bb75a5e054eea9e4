#pragma once
// Receives what QDesktopServices would open: install it with
// QDesktopServices::setUrlHandler(scheme, &opened, "open").

#include <QList>
#include <QObject>
#include <QUrl>

class OpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};
