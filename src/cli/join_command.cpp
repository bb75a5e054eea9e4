#include "join_command.h"

#include "base/file_names.h"
#include "base/translation.h"
#include "engine/engine.h"
#include "existing_output.h"
#include "jobs/output_path.h"
#include "joiner/file_seconds.h"
#include "joiner/join_runner.h"
#include "joiner/joinner_join.h"
#include "terminal_job_host.h"

#include <filesystem>
#include <iostream>

namespace ze = zv::engine;

int RunJoin(const TJoinOptions& options)
{
    ze::loadDecodersInBackground();
    TTerminalJobHost host(Tr("合并已中断，输出文件没有写成。"));
    // Before the encoder starts, so an interrupt cannot leave its file behind.
    TTerminalJobHost::CatchInterrupts();

    const std::string output = WithFormatExtension(AbsoluteOrAsGiven(options.Output), ".mp3");
    const TJoinTask& task = options.Task;
    if (!OutputIsNoInput(output, task.Files))
        return 1;
    const double gaps = static_cast<double>(task.Files.size() - 1) * task.Gap;
    // Every file is opened first, so an unreadable one is refused before
    // anything is written. The mix's length when no overlap is longer than a
    // file.
    const double expectedSeconds = FilesSeconds(task.Files) + gaps;
    RefuseExistingOutput(output, options.Force);

    TJoinnerJoin joiner;
    TJoinRunner runner(joiner, host);
    try {
        runner.Run(task, output, options.Bitrate, expectedSeconds);
    } catch (const std::exception&) {
        // An interrupt ends the encoder, which the join reports as the
        // encoder's failure; the user is told what really happened.
        host.ProcessEvents();
        throw;
    }
    std::cout << output << '\n';
    return 0;
}
