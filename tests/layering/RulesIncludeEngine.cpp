// Compiled as part of the rules: an include the rules may use.
#include "engine/Log.h"
#include "rules/HokmCore.h"

int LayeringAllowedProbe() { return 0; }
