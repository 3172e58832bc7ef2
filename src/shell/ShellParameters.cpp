/*
 * Holds the one shared parameter set, built with its defaults on first call.
 */
#include "shell/ShellParameters.h"

ShellParameters& CurrentShellParameters()
{
    static ShellParameters parameters;
    return parameters;
}
