#pragma once
// The modules loaded beside the program when first needed (zundo8-chart.so,
// zundo8-sound.so) pass C++ objects across (widgets, string lists): only a
// module made by the program's own build may be called. Each build has a
// number, made by CMake at each configuration and compiled into the program
// and into every module built with it; each module answers it through a
// function of its own, and the program calls nothing else of a module that
// answers another number or none (a module left from another build: a
// partial update, a program folder shared by workstations at different
// versions). Such a module is told as a missing one is.
#include <QString>

class QLibrary;

// The number of the build that made the program.
QString ProgramBuildNumber();

// Empty when `library` (loaded) answers the program's build number through
// its function `numberFunction` (extern "C" const char* (), the number);
// otherwise the operator's words, "Il modulo <file> non è di questa versione
// del programma", to which the caller adds what is missing because of it.
QString ModuleOfAnotherBuild(QLibrary& library, const char* numberFunction);
