#include "info_command.h"

#include "loudness_lines.h"
#include "source_facts.h"

#include <iostream>

int RunInfo(const TInfoOptions& options)
{
    const TSourceFacts facts = ReadSourceFacts(options.Source);
    std::cout << "length_ms: " << facts.LengthMs << '\n'
              << "rate: " << facts.Rate << '\n'
              << "channels: " << facts.Channels << '\n'
              << "format: " << facts.Format << '\n';
    PrintLoudness(options, std::cout);
    return 0;
}
