// Fills a data database with the stress data set:
//
//   mkstress <data database>      (a copy of the shipped RbCtiData2K.mdb)

#include "core/db/database.h"
#include "tools/mkstress/stressdata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: mkstress <data database>\n");
        return 2;
    }
    QString error;
    // The file is opened, not created, so it must already have the shipped tables. The usage asks
    // for a copy because fill writes into it.
    auto db = core::db::Database::open(app.arguments().at(1), &error);
    if (!db) {
        std::fprintf(stderr, "mkstress: %s\n", error.toUtf8().constData());
        return 1;
    }
    QElapsedTimer t;
    t.start();
    // A default-constructed Size sets the volume. The printed count of numbers is customers times
    // numbers per customer, which matches what fill inserts.
    stress::Size size;
    if (!stress::fill(*db, size, QDate::currentDate(), &error)) {
        std::fprintf(stderr, "mkstress: %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("%d customers, %d numbers, %d calls in %.1f s\n", size.customers,
                size.customers * size.numbersPerCustomer, size.calls, t.elapsed() / 1000.0);
    return 0;
}
