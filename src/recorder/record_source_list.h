#pragma once
// The sources the recorder lists and the one it selects at first.

#include "recorder/record_input.h"

#include <vector>

struct TRecordSource {
    TInputInfo Info;
    bool IsMix = false;
};

struct TRecordSourceList {
    std::vector<TRecordSource> Sources; // in the model's order
    int Selected = -1; // position in Sources; -1 for none
};

// The inputs of an initialised model, each with its mix flag. The selection
// is the last mix source; without one, the last switched-on source; without
// one, nothing.
TRecordSourceList ListRecordSources(TRecordInput& input);

// The source of Index (as TInputInfo gives it), or for -1 the one selected
// at first, else the first listed; nullptr when there is none.
const TRecordSource* ChosenRecordSource(const TRecordSourceList& list, int index);

// Initialises the model and lists its sources. Throws AppError with the
// recorder's message when the device cannot be initialised or there is no
// source.
TRecordSourceList ReadyRecordSources(TRecordInput& input);
