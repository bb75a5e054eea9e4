// A joiner file that reaches into the cutter's core, which the joiner may
// not use: the room rule's test expects it refused.
#include "cutter/cutter.h"
#include "joiner/joinner.h"
