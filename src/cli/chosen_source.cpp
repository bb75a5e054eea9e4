/*
 * Looks a source up by index, passing -1 when no index was given, and turns a miss into an
 * AppError.
 */
#include "chosen_source.h"

#include "base/app_error.h"
#include "base/translation.h"

#include <string>

const TRecordSource& ChosenSourceOrFail(const TRecordSourceList& list, std::optional<int> index)
{
    const TRecordSource* source = ChosenRecordSource(list, index.value_or(-1));
    if (!source)
        throw AppError(Tr(
            "没有编号为 %s 的音源，可用的音源见 zelvora-cli sources。", std::to_string(index.value_or(-1))));
    return *source;
}
