#include "shell/Registrations.h"

// Each folder offers one function that registers its windows; they are
// declared here so that this file is the only list of them.

void RegisterAllWindows()
{
}
