/*
 * Implements the dialogs service with Qt message boxes and file dialogs, each run modally over the
 * window DialogParent picks. Texts are converted from std::string, with carriage returns turned
 * into newlines for boxes. The file pickers share m_lastFolder: they open there and, once a file
 * is picked, move it to that file's folder. QtFileFilter turns the program's pipe-separated
 * filters into Qt's form.
 */
#include "app/widget_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

QMessageBox::Icon toQt(DialogIcon icon)
{
    switch (icon) {
    case DialogIcon::Information:
        return QMessageBox::Information;
    case DialogIcon::Warning:
        return QMessageBox::Warning;
    case DialogIcon::Error:
        return QMessageBox::Critical;
    case DialogIcon::Question:
        return QMessageBox::Question;
    case DialogIcon::None:
        break;
    }
    // DialogIcon::None, and any value outside the enumeration, falls out of the switch to NoIcon.
    return QMessageBox::NoIcon;
}

// The program's texts break lines with a carriage return, which a message
// box would show as a blank.
QString BoxText(const std::string& text)
{
    // The CR LF pair is replaced before a lone CR, so "a", CR, LF, "b" gives one line break, not
    // two.
    return QString::fromStdString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

// The window a box or file dialog opens over, centred on it: the active one;
// where nothing tells which is (no window manager, or focus elsewhere), the
// modal dialog that runs, or else the program's main window.
QWidget* DialogParent()
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // Only visible plain windows qualify, so dialogs and tool windows are skipped; the first one
    // found wins.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowType() == Qt::Window)
            return window;
    // With no such window the dialog opens without a parent.
    return nullptr;
}

} // namespace

void TWidgetDialogs::message(const std::string& text)
{
    show(ApplicationTitle, text, DialogIcon::None);
}

void TWidgetDialogs::show(const std::string& caption, const std::string& text, DialogIcon icon)
{
    QMessageBox box(
        toQt(icon), QString::fromStdString(caption), BoxText(text), QMessageBox::Ok, DialogParent());
    box.exec();
}

bool TWidgetDialogs::question(const std::string& caption, const std::string& text, bool defaultYes)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), BoxText(text),
        QMessageBox::Yes | QMessageBox::No, DialogParent());
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

DialogReply TWidgetDialogs::questionOrCancel(
    const std::string& caption, const std::string& text, DialogReply defaultReply)
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(caption), BoxText(text),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, DialogParent());
    box.setDefaultButton(defaultReply == DialogReply::Yes ? QMessageBox::Yes
            : defaultReply == DialogReply::No             ? QMessageBox::No
                                                          : QMessageBox::Cancel);
    // The box's Cancel is its escape button: Escape and the close button answer it.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return DialogReply::Yes;
    case QMessageBox::No:
        return DialogReply::No;
    default:
        return DialogReply::Cancel;
    }
}

std::string TWidgetDialogs::openFile(const std::string& title, const std::string& filter)
{
    const QString file = QFileDialog::getOpenFileName(
        DialogParent(), QString::fromStdString(title), m_lastFolder, QtFileFilter(filter));
    // A cancelled dialog returns an empty name and leaves the last folder unchanged.
    if (file.isEmpty())
        return {};
    m_lastFolder = QFileInfo(file).absolutePath();
    return file.toStdString();
}

std::vector<std::string> TWidgetDialogs::openFiles(const std::string& title, const std::string& filter)
{
    const QStringList files = QFileDialog::getOpenFileNames(
        DialogParent(), QString::fromStdString(title), m_lastFolder, QtFileFilter(filter));
    if (files.isEmpty())
        return {};
    // The first picked file's folder becomes the last folder.
    m_lastFolder = QFileInfo(files.constFirst()).absolutePath();
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(file.toStdString());
    return paths;
}

std::string TWidgetDialogs::saveFile(const SaveFileRequest& request)
{
    QFileDialog dialog(DialogParent(), QString::fromStdString(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QtFileFilter(request.filter));
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
    // An empty request folder falls back to the last folder; selectFile then proposes the
    // request's file name.
    dialog.setDirectory(request.folder.empty() ? m_lastFolder : QString::fromStdString(request.folder));
    dialog.selectFile(QString::fromStdString(request.fileName));
    // Cancelling, or accepting with no selection, returns an empty name and keeps the last folder.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString file = dialog.selectedFiles().constFirst();
    m_lastFolder = QFileInfo(file).absolutePath();
    return file.toStdString();
}

std::string TWidgetDialogs::chooseFolder(const std::string& text)
{
    // The chosen folder is not stored as the last folder; cancelling returns an empty string.
    return QFileDialog::getExistingDirectory(DialogParent(), QString::fromStdString(text), m_lastFolder)
        .toStdString();
}

QString QtFileFilter(const std::string& filter)
{
    const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Walks description and pattern pairs; a trailing description with no patterns is dropped.
    // Example: "MP3|*.mp3;*.wav|All|*.*" gives "MP3 (*.mp3 *.wav);;All (*.*)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns
            = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts).join(QLatin1Char(' '));
        const QString bracketed = QLatin1Char('(') + patterns + QLatin1Char(')');
        // A description "MP3 (*.mp3)" with patterns "*.mp3" already ends with "(*.mp3)" and is
        // kept as it is, not bracketed twice.
        entries << (parts[i].endsWith(bracketed) ? parts[i] : parts[i] + QLatin1Char(' ') + bracketed);
    }
    return entries.join(QStringLiteral(";;"));
}
