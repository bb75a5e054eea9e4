// zelvora [FILE]: the ringtone maker's window, with FILE as the cutter page's
// source when one is given. Qt's own options (-style, -platform, ...) are
// taken out of the command line first; arguments after FILE are ignored.

#include "app/main_form.h"
#include "app/qt_translations.h"
#include "app/termination_signals.h"
#include "app/widget_application.h"
#include "app/widget_dialogs.h"
#include "base/data_folder.h"
#include "base/dialogs_service.h"
#include "base/engine_session.h"
#include "base/program_version.h"
#include "base/ui_language.h"
#include "cutter/ui/cutter_frame.h"
#include "effects/ui/equalizer_form.h"
#include "jobs/ui/cutter_progress_form.h"
#include "settings/language_preference.h"
#include "settings/preference_data_module.h"

#include <QApplication>
#include <QCoreApplication>
#include <QIcon>
#include <QLocale>
#include <QTimer>

#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The desktop's languages as Qt knows them ("zh-CN", "en-US"), most wanted
// first.
std::vector<std::string> QtUiLanguages()
{
    std::vector<std::string> languages;
    for (const QString& language : QLocale::system().uiLanguages())
        languages.push_back(language.toStdString());
    return languages;
}

// Closes the main window as the user would, so every page shuts down and the
// preferences are written on the way out, then ends the event loop. While a
// cut or a join keeps the window disabled it refuses; tried again until the
// job has finished.
void CloseOnSignal(TMainForm& window)
{
    // A dialog waiting for an answer would hold the window open until
    // someone answers: it is answered as Escape would (nothing is written or
    // replaced; the recorder keeps a take in progress), and the window is
    // closed once the code that asked has carried on.
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        modal->reject();
        QTimer::singleShot(200, &window, [&window] { CloseOnSignal(window); });
        return;
    }
    if (!window.close()) {
        QTimer::singleShot(200, &window, [&window] { CloseOnSignal(window); });
        return;
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv)
{
    // Answered before the application starts, so it needs no display.
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "zelvora " << ProgramVersion << "\n";
        return 0;
    }
    // The decoders take longer to load than the windows to open: the first
    // file opens without waiting for them.
    zv::engine::loadDecodersInBackground();
    TApplication app(argc, argv);
    app.setApplicationName(QString::fromLatin1(ApplicationTitle));
    // Every text, Qt's own included, in one language, chosen before any window
    // shows one. Without the English catalogue the texts stay Chinese.
    SetLanguage(ChooseLanguage(
        QtUiLanguages(), LanguagePreference(ReadLanguagePreference(DefaultPreferencesPath()))));
    InstallQtTranslations(app, CurrentLanguage());
    // The installed menu entry and icon: desktops match windows to the entry
    // by this name. In a build tree there is no such icon, and no window icon.
    app.setDesktopFileName(QStringLiteral("zelvora"));
    app.setWindowIcon(QIcon::fromTheme(QStringLiteral("zelvora")));
    InstallDialogs(std::make_unique<TWidgetDialogs>());
    // A mismatch is reported now and ends the event loop as soon as it starts.
    if (!TempoLibraryMatches())
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    // Outlives every window; a failure shows later, as error 8 when a file is
    // opened.
    const TEngineSession engine(zv::engine::DefaultDevice);

    // Windows are freed in reverse: the preferences store writes its file
    // first, after the main window has freed the players on closing.
    TCutterProgressForm progressForm;
    TMainForm mainForm(progressForm);
    TPreferenceDataModule preferences(DefaultPreferencesPath());
    TEqualizerForm equalizer(preferences, DataFolder() + "eq");
    mainForm.SetEqualizerWindow(&equalizer);
    mainForm.UsePreferences(preferences);
    mainForm.show();
    const TTerminationSignals terminationSignals([&mainForm] { CloseOnSignal(mainForm); });
    // argv holds only what Qt left over, as the bytes of the file's name.
    if (argc > 1)
        mainForm.OpenAtStart(argv[1]);
    const int result = app.exec();
    InstallDialogs(nullptr);
    return result;
}
