// ctiimport FILE DATADIR [--dry-run] [--duplicates skip|add|merge]
//
// Brings a Jet data file of the Windows desk (.mdb), a CSV sheet of
// customers (.csv) or a vCard file (.vcf) into the data directory of a desk.
// Exit 0 on success; otherwise one line naming the fault.

#include "exchange/importcommand.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return exchange::runImportCommand(app.arguments().mid(1), out, err);
}
