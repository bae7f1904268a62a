#pragma once
// What ctiimport does, callable from the tests.

#include <QStringList>
#include <QTextStream>

namespace exchange {

int runImportCommand(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace exchange
