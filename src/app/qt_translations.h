#pragma once
// Qt's own texts (the standard buttons, the file dialogs) in the program's
// language, whatever the desktop's: Qt's catalogue qtbase_zh_CN, installed
// with Qt's translations (Debian: qt6-translations-l10n).

class QCoreApplication;
class QTranslator;

// Installs the catalogue on app, which owns it (deleting it uninstalls it).
// nullptr when the catalogue is not installed: Qt's texts stay English.
QTranslator* InstallQtTranslations(QCoreApplication& app);
