// Compiled as part of the rules: the network is not theirs to include, so this must not build.
#include "net/ByteReader.h"
#include "rules/HokmCore.h"

int LayeringWrongWayProbe() { return 0; }
