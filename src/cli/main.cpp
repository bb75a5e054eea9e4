// zelvora-cli: the cut job, the join, the effect preview, the recording
// sources, the recording and its calibration on a terminal. Exit codes: 0 when the asked-for
// output is complete (or the range has played, or the sources are listed), 1
// on failure, 2 on a command line that cannot run.

#include "base/app_error.h"
#include "base/dialogs_service.h"
#include "base/engine_session.h"
#include "base/program_version.h"
#include "base/terminal_dialogs.h"
#include "base/translation.h"
#include "base/ui_language.h"
#include "calibrate_command.h"
#include "cli_options.h"
#include "cli_usage.h"
#include "cut_command.h"
#include "engine/engine.h"
#include "info_command.h"
#include "join_command.h"
#include "play_command.h"
#include "record_command.h"
#include "settings/language_preference.h"
#include "settings/preference_data_module.h"
#include "sources_command.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// The commands that play aloud cannot run without the sound device.
void RequireSoundDevice(const TEngineSession& engine)
{
    if (!engine.Opened())
        throw AppError(Tr("无法打开声音设备，请检查是否安装了声卡及其驱动程序。"));
}

// The program's messages break lines with carriage returns, which on a
// terminal would write over the line: each run of them becomes one newline.
std::string TerminalText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 == text.size() || text[i + 1] != '\r') {
            out += '\n';
        }
    }
    return out;
}

// Decoding and encoding use the no-sound device, so they need no sound card;
// only play opens the default device.
int Run(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args.front() == "--version") {
        std::cout << "zelvora-cli " << ProgramVersion << "\n";
        return 0;
    }
    if (WantsHelp(args)) {
        std::cout << UsageText();
        return 0;
    }
    if (args.empty())
        throw TUsageError(Tr("缺少命令（info、cut、play、join、sources、record 或 calibrate）"));
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args.front() == "info") {
        const TInfoOptions options = ParseInfoOptions(rest);
        const TEngineSession engine(zv::engine::NoSoundDevice);
        return RunInfo(options);
    }
    if (args.front() == "cut") {
        const TCutOptions options = ParseCutOptions(rest);
        const TEngineSession engine(zv::engine::NoSoundDevice);
        return RunCut(options);
    }
    if (args.front() == "join") {
        const TJoinOptions options = ParseJoinOptions(rest);
        const TEngineSession engine(zv::engine::NoSoundDevice);
        return RunJoin(options);
    }
    if (args.front() == "play") {
        const TPlayOptions options = ParsePlayOptions(rest);
        const TEngineSession engine(zv::engine::DefaultDevice);
        RequireSoundDevice(engine);
        return RunPlay(options);
    }
    if (args.front() == "sources") {
        ParseSourcesOptions(rest);
        const TEngineSession engine(zv::engine::NoSoundDevice);
        return RunSources();
    }
    if (args.front() == "record") {
        const TRecordOptions options = ParseRecordOptions(rest);
        // A backing track is played aloud, for the singer or for a mix source to hear.
        const TEngineSession engine(
            options.Backing.empty() ? zv::engine::NoSoundDevice : zv::engine::DefaultDevice);
        RequireSoundDevice(engine);
        return RunRecord(options);
    }
    if (args.front() == "calibrate") {
        const TCalibrateOptions options = ParseCalibrateOptions(rest);
        // The clicks are played aloud for the source to hear.
        const TEngineSession engine(zv::engine::DefaultDevice);
        RequireSoundDevice(engine);
        return RunCalibrate(options);
    }
    throw TUsageError(Tr("未知的命令：%s", args.front()));
}

} // namespace

int main(int argc, char** argv)
{
    // The program's language: the one chosen for this run or in the
    // preferences, else the terminal's languages.
    // Without the English catalogue the texts stay Chinese.
    SetLanguage(ChooseLanguage(
        EnvironmentUiLanguages(), LanguagePreference(ReadLanguagePreference(DefaultPreferencesPath()))));
    InstallDialogs(std::make_unique<TTerminalDialogs>());
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsageError& error) {
        std::cerr << error.what() << "\n" << ShortUsageText();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << TerminalText(error.what()) << '\n';
        return 1;
    }
}
