// ctioffice: sets up an office's PostgreSQL server for the desks.
//
//   ctioffice init URI [--role NAME]   schema, functions, indexes, shipped rows
//   ctioffice import URI DATADIR       a single-PC data file onto the server
//   ctioffice export URI FILE          the server's data into a data file
//   ctioffice check URI                version, row counts, folding
//
// Exit 0 on success; otherwise one line naming the fault, exit 1.

#include "office/officetool.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace {

int usage() {
    std::fputs("usage: ctioffice init URI [--role NAME] | import URI DATADIR | export URI FILE | "
               "check URI\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        return usage();
    }
    const QString& command = args[0];
    const QString& uri = args[1];
    office::Outcome o;
    if (command == QLatin1String("init")) {
        QString role = office::kDefaultDeskRole;
        if (args.size() == 4 && args[2] == QLatin1String("--role")) {
            role = args[3];
        } else if (args.size() != 2) {
            return usage();
        }
        o = office::init(uri, QCoreApplication::applicationDirPath() + QStringLiteral("/data"),
                         role);
    } else if (command == QLatin1String("import") && args.size() == 3) {
        o = office::importData(uri, args[2]);
    } else if (command == QLatin1String("export") && args.size() == 3) {
        o = office::exportData(uri, args[2]);
    } else if (command == QLatin1String("check") && args.size() == 2) {
        o = office::check(uri);
    } else {
        return usage();
    }
    for (const QString& line : o.report) {
        std::printf("%s\n", line.toUtf8().constData());
    }
    if (!o.ok) {
        std::fprintf(stderr, "ctioffice: %s\n", o.error.toUtf8().constData());
        return 1;
    }
    return 0;
}
