#pragma once
// Where an output group's file goes: beside its source (radioOutAsSource) or
// in a chosen folder (radioOutToUserDefine, the folder in the read-only
// edtOutDir with its browse button drawn inside). The controls are made on
// the group, which places them; the folder edit is usable only while the
// chosen folder is.
//
// Threads: GUI thread only.

#include <QObject>
#include <string>

class QAction;
class QLineEdit;
class QRadioButton;
class QWidget;

class TOutputFolderChoice : public QObject {
    Q_OBJECT

public:
    // besideSourceText: radioOutAsSource's text; browseText: what the folder
    // dialog says the folder is for.
    TOutputFolderChoice(QWidget& group, const QString& besideSourceText, std::string browseText);

    QRadioButton* BesideSourceButton() const { return radioOutAsSource; }
    QRadioButton* UserFolderButton() const { return radioOutToUserDefine; }
    QLineEdit* FolderEdit() const { return edtOutDir; }

    bool BesideSource() const;
    // The chosen folder as shown, "" before any.
    std::string Folder() const;
    // As the last run left them; the folder edit is usable only while the
    // chosen folder is and its button can be clicked.
    void Restore(bool toUserFolder, const std::string& folder);
    // After the group's controls were enabled or disabled together.
    void FollowEnabled();

private:
    void BrowseOutDir();

    std::string m_browseText;
    QRadioButton* radioOutAsSource;
    QRadioButton* radioOutToUserDefine;
    QLineEdit* edtOutDir;
    QAction* m_browseOutDir;
};
