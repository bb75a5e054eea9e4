#pragma once
// Qt's own texts (the standard buttons, the file dialogs) in the program's
// language, whatever the desktop's: Qt's catalogue qtbase_zh_CN, installed
// with Qt's translations (Debian: qt6-translations-l10n), for Chinese; Qt's
// built-in English for English.

#include "base/translation.h"

class QCoreApplication;
class QTranslator;

// Installs the catalogue of language on app, which owns it (deleting it
// uninstalls it). nullptr for English, which needs none, and when the
// catalogue is not installed: Qt's texts stay English.
QTranslator* InstallQtTranslations(QCoreApplication& app, TLanguage language);
