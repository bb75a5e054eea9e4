/*
 * Builds the source list from a model and picks among its entries. ReadyRecordSources runs Init,
 * then ListRecordSources, and turns either failure into an AppError. ChosenRecordSource searches
 * the built list by the model's Index, not by position in the list.
 */
#include "recorder/record_source_list.h"

#include "base/app_error.h"
#include "base/translation.h"
#include "engine/engine.h"
#include "recorder/record_messages.h"

#include <algorithm>

TRecordSourceList ListRecordSources(TRecordInput& input)
{
    TRecordSourceList list;
    int lastMix = -1;
    for (const TInputInfo& info : input.GetInputs()) {
        const bool isMix = input.IsMixInput(info.Index);
        const int position = static_cast<int>(list.Sources.size());
        // Later enabled sources overwrite earlier ones, and after the loop any mix source
        // overrides them: with [Mic on, Line on, Stereo Mix off], Selected ends as 2.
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

const TRecordSource* ChosenRecordSource(const TRecordSourceList& list, int index)
{
    if (list.Sources.empty())
        return nullptr;
    // Any negative index takes the default selection, or position 0 when nothing was selected; a
    // non-negative index that matches no source gives null.
    if (index < 0)
        return &list.Sources[static_cast<std::size_t>(std::max(list.Selected, 0))];
    for (const TRecordSource& source : list.Sources) {
        if (source.Info.Index == index)
            return &source;
    }
    return nullptr;
}

TRecordSourceList ReadyRecordSources(TRecordInput& input)
{
    if (!input.Init()) {
        // The engine's last error is read right after Init fails, so the reported code belongs to
        // that failure.
        const int code = zv::engine::lastError();
        throw AppError(RecordErrorText(Tr(RecordInitFailedText), code), code);
    }
    TRecordSourceList list = ListRecordSources(input);
    if (list.Sources.empty())
        throw AppError(Tr(NoRecordSourceText));
    return list;
}
