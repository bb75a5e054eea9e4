#include "recorder/record_source_list.h"

TRecordSourceList ListRecordSources(TRecordInput& input)
{
    TRecordSourceList list;
    int lastMix = -1;
    for (const TInputInfo& info : input.GetInputs()) {
        const bool isMix = input.IsMixInput(info.Index);
        const int position = static_cast<int>(list.Sources.size());
        if (info.Enabled)
            list.Selected = position;
        if (isMix)
            lastMix = position;
        list.Sources.push_back({ info, isMix });
    }
    if (lastMix >= 0)
        list.Selected = lastMix;
    return list;
}
