#pragma once
// The recording source a command names with --source, or the one the window
// would select.

#include "recorder/record_source_list.h"

#include <optional>

// Throws AppError, pointing at zelvora-cli sources, when no source has index.
const TRecordSource& ChosenSourceOrFail(const TRecordSourceList& list, std::optional<int> index);
