/*
 * Compares the build number compiled into the program with the one a loaded module answers, and
 * words the refusal when they differ.
 */
#include "platform/ModuleBuild.h"

#include <QLibrary>

#include <cstring>

#ifndef ZUNDO_BUILD_ID
#error "ZUNDO_BUILD_ID is made by the configuration (CMakeLists.txt)"
#endif

QString ProgramBuildNumber()
{
    return QStringLiteral(ZUNDO_BUILD_ID);
}

QString ModuleOfAnotherBuild(QLibrary& library, const char* numberFunction)
{
    using Number = const char* (*)();
    // A module without the function resolves to null and is refused like one with another number.
    const auto number = reinterpret_cast<Number>(library.resolve(numberFunction));
    const char* answered = number ? number() : nullptr;
    if (answered && std::strcmp(answered, ZUNDO_BUILD_ID) == 0)
        return QString();
    return QStringLiteral("Il modulo %1 non è di questa versione del programma").arg(library.fileName());
}
