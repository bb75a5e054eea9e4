/*
 * Prints each ready recording source to standard output as a tab-separated line: its index, then
 * "mix" or "-", then its name.
 */
#include "sources_command.h"

#include "recorder/record_input_factory.h"
#include "recorder/record_source_list.h"

#include <iostream>
#include <memory>

int RunSources()
{
    const std::unique_ptr<TRecordInput> input = CreateRecordInput();
    const TRecordSourceList list = ReadyRecordSources(*input);
    for (const TRecordSource& source : list.Sources)
        std::cout << source.Info.Index << '\t' << (source.IsMix ? "mix" : "-") << '\t' << source.Info.Name
                  << '\n';
    return 0;
}
