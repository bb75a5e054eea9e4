#include "sources_command.h"

#include "audio/app_error.h"
#include "engine/engine.h"
#include "recorder/record_input_factory.h"
#include "recorder/record_messages.h"
#include "recorder/record_source_list.h"

#include <iostream>
#include <memory>

int RunSources()
{
    const std::unique_ptr<TRecordInput> input = CreateRecordInput();
    if (!input->Init()) {
        const int code = zv::engine::lastError();
        throw AppError(RecordErrorText(RecordInitFailedText, code), code);
    }
    const TRecordSourceList list = ListRecordSources(*input);
    if (list.Sources.empty())
        throw AppError(NoRecordSourceText);
    for (const TRecordSource& source : list.Sources)
        std::cout << source.Info.Index << '\t' << (source.IsMix ? "mix" : "-") << '\t' << source.Info.Name
                  << '\n';
    return 0;
}
