/*
 * Installs Qt's Chinese catalogue from Qt's translations folder; other languages get none.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

QTranslator* InstallQtTranslations(QCoreApplication& app, TLanguage language)
{
    if (language != TLanguage::Chinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(translator.get()))
        return nullptr;
    // Ownership passes to app only after loading and installing succeeded; on any early return the
    // unique_ptr deletes it.
    translator->setParent(&app);
    return translator.release();
}
