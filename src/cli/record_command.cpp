#include "record_command.h"

#include "base/app_error.h"
#include "base/file_names.h"
#include "base/translation.h"
#include "chosen_source.h"
#include "existing_output.h"
#include "jobs/output_path.h"
#include "recorder/input_latencies.h"
#include "recorder/record_input_factory.h"
#include "recorder/record_source_list.h"
#include "recorder/recording.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void onRecordInterrupt(int)
{
    g_interrupted = 1;
}

// Unlike a cut's, an interrupted recording is finished, not given up: the
// signal only ends the wait (one that caught no sound at all fails). The encoder runs in a process group of
// its own, so a Ctrl-C at the terminal does not reach it.
void CatchInterrupts()
{
    struct sigaction action { };
    action.sa_handler = onRecordInterrupt;
    sigemptyset(&action.sa_mask);
    for (int signal : { SIGINT, SIGTERM, SIGHUP })
        sigaction(signal, &action, nullptr);
}

} // namespace

int RunRecord(const TRecordOptions& options)
{
    const std::string output = AbsoluteOrAsGiven(options.Output);
    if (!options.Backing.empty() && !OutputIsNoInput(output, { options.Backing }))
        return 1;
    std::error_code error;
    if (std::filesystem::is_directory(output, error))
        throw AppError(Tr("输出文件不能是一个目录：%s", output));
    RefuseExistingOutput(output, options.Force);

    const std::unique_ptr<TRecordInput> input = CreateRecordInput();
    const TRecordSourceList list = ReadyRecordSources(*input);
    const TRecordSource& source = ChosenSourceOrFail(list, options.Source);
    TRecordingSettings settings;
    settings.Source = source.Info.Index;
    settings.RoundTripSeconds = TInputLatencies().RoundTrip(source.Info.Name);
    settings.Volume = options.Volume;
    settings.BackingFile = options.Backing;
    settings.BackingVolume = options.BackingVolume;
    settings.MaxSeconds = options.Seconds;

    CatchInterrupts();
    TRecording recording(*input);
    recording.Start(output, settings);
    while (!g_interrupted && !recording.WaitEnded(std::chrono::milliseconds(100))) { }
    recording.Stop();
    std::cout << output << '\n';
    return 0;
}
