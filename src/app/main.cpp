// zelvora: the ringtone maker's window. Reads no command line.

#include "app/main_form.h"
#include "app/widget_application.h"
#include "app/widget_dialogs.h"
#include "audio/data_folder.h"
#include "audio/dialogs_service.h"
#include "audio/engine_session.h"
#include "effects/ui/equalizer_form.h"
#include "jobs/ui/cutter_progress_form.h"
#include "settings/preference_data_module.h"

#include <QCoreApplication>

#include <memory>

int main(int argc, char** argv)
{
    // The decoders take longer to load than the windows to open: the first
    // file opens without waiting for them.
    zv::engine::loadDecodersInBackground();
    TApplication app(argc, argv);
    app.setApplicationName(QString::fromLatin1(ApplicationTitle));
    InstallDialogs(std::make_unique<WidgetDialogs>());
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
    const int result = app.exec();
    InstallDialogs(nullptr);
    return result;
}
