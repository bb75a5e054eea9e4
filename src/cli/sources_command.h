#pragma once

// Prints the recording sources the recorder would list, one a line: the
// number that selects it, a tab, "mix" or "-", a tab, its name as listed.
// Needs an initialised engine (the no-sound device will do: capture devices
// are apart from it). Returns the exit code; throws AppError with the
// recorder's message when no capture device opens or no source is listed.
int RunSources();
