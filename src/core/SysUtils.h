#pragma once

#include <QString>
#include <QStringList>

#include <exception>

// The running system's version: "major.minor.build pf:<platform> <extra>", empty when unknown.
QString GetOSVersionText();

// The call stack of the given exception as text lines, at most 50, each ended by a line break.
QString GetLastExceptionStack(const std::exception& e);
