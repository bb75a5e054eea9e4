// A recorder file that includes the engine's face, as every room may, and
// then a header of the engine's inside, which no other room may: the face
// rule's test expects the second refused.
#include "engine/engine.h"
#include "engine/unique_fd.h"
