#include "cut_command.h"

#include "base/app_error.h"
#include "base/dialogs_service.h"
#include "base/file_names.h"
#include "cutter/cut_points.h"
#include "cutter/cutter.h"
#include "engine/engine.h"
#include "existing_output.h"
#include "fill_effect_manager.h"
#include "jobs/output_format.h"
#include "source_facts.h"
#include "terminal_job_host.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace {

int Cut(const TCutOptions& options, TTerminalJobHost& host)
{
    const std::string named = WithFormatExtension(options.Output, options.Format);
    TCutter cutter(host);
    cutter.SourceFile = options.Source;
    cutter.RampEdges = !options.ExactEdges;
    cutter.Prepare(named, options.Bitrate, options.Format);

    // A source shorter than the end point would give a short file that looks
    // complete: refuse it before anything is written. An MP3 to be copied is
    // measured from its frames alone, without loading the decoders.
    std::optional<std::uint32_t> lengthMs;
    if (options.Bitrate == SourceQuality && options.Format == TOutputFormat::Mp3)
        lengthMs = ReadMp3LengthMs(options.Source);
    if (!lengthMs) {
        const zv::engine::Handle opened = cutter.OpenSource();
        // Opening may take a while; an interrupt meanwhile ends the cut here.
        host.ProcessEvents();
        lengthMs = ReadSourceFacts(opened).LengthMs;
    }
    const TCutPoints points { options.StartMs, options.EndMs };
    const std::optional<TCutPointsFault> fault = points.FaultIn(*lengthMs);
    if (fault == TCutPointsFault::EndBeyondSource)
        throw AppError(CutPointsFaultText(*fault, *lengthMs));

    const std::string output = TCutter::FinalOutputPath(named, options.Format);
    RefuseExistingOutput(output, options.Force);

    FillEffectManager(cutter.DecodeEffects, options);
    MeasureSegmentLoudness(cutter.DecodeEffects, options.Source, points.StartMs, points.EndMs);
    // Points out of order are told as the window tells them.
    if (fault) {
        Dialogs().message(CutPointsFaultText(*fault, *lengthMs));
        return 1;
    }
    cutter.Execute(points, named, options.Bitrate, options.Format);
    if (!host.Completed())
        return 1;
    if (!cutter.EarlyEndNote.empty())
        std::cerr << cutter.EarlyEndNote << '\n';
    std::cout << output << '\n';
    return 0;
}

} // namespace

int RunCut(const TCutOptions& options)
{
    // Loading the decoders takes longer than anything else at start: the
    // encoder starts up meanwhile, and an MP3 source is indexed. A copy
    // (source quality) may need none.
    if (options.Bitrate != SourceQuality)
        zv::engine::loadDecodersInBackground();
    TTerminalJobHost host;
    // Before the encoder starts, so an interrupt cannot leave its file behind.
    TTerminalJobHost::CatchInterrupts();
    try {
        return Cut(options, host);
    } catch (const std::exception&) {
        // An interrupt ends the encoder, which the cut reports as the
        // encoder's failure; the user is told what really happened.
        host.ProcessEvents();
        throw;
    }
}
