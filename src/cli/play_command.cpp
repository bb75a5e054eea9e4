#include "play_command.h"

#include "base/app_error.h"
#include "base/dialogs_service.h"
#include "base/task_queue.h"
#include "cutter/cut_points.h"
#include "effects/effect_player.h"
#include "fill_effect_manager.h"

#include <optional>
#include <string>

int RunPlay(const TPlayOptions& options)
{
    // The main thread stands in for the GUI thread; it outlives the player.
    TTaskQueue gui;
    TEffectPlayer player(options.Source, gui.Poster());
    const TCutPoints points { options.StartMs, options.EndMs.value_or(player.LengthMs()) };
    if (const std::optional<TCutPointsFault> fault = points.FaultIn(player.LengthMs())) {
        const std::string text = CutPointsFaultText(*fault, player.LengthMs());
        if (*fault == TCutPointsFault::EndBeyondSource)
            throw AppError(text);
        // A range that cannot start would never end: refused as the window
        // refuses it.
        Dialogs().message(text);
        return 1;
    }
    FillEffectManager(player.Manager, options);
    MeasureSegmentLoudness(player.Manager, options.Source, points.StartMs, points.EndMs);
    player.RampEdges = !options.ExactEdges;
    bool stopped = false;
    player.OnStop = [&stopped] { stopped = true; };
    player.PlaySegment(points.StartMs, points.EndMs);
    gui.RunUntil([&stopped] { return stopped; });
    return 0;
}
