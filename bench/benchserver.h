#pragma once
// The local server of the office benchmarks: its URI (RBCTI_BENCH_PG, else
// the test run's RBCTI_TEST_PG, a maintenance database on which the
// benchmark may create databases) and a fresh database made on it.

#include <QString>
#include <QUrl>
#include <libpq-fe.h>

namespace bench {

inline QString serverUri() {
    const QString base = qEnvironmentVariable("RBCTI_BENCH_PG");
    return base.isEmpty() ? qEnvironmentVariable("RBCTI_TEST_PG") : base;
}

// One statement on its own connection; false when it could not run.
inline bool admin(const QString& uri, const QString& sql) {
    PGconn* c = PQconnectdb(uri.toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
    }
    PQfinish(c);
    return ok;
}

// The database `name` on the server, emptied by dropping and making it
// again; its URI, or an empty string when no server is set. Ends the
// program when the server refuses.
inline QString freshDatabase(const QString& name) {
    const QString base = serverUri();
    if (base.isEmpty()) {
        return {};
    }
    admin(base, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    if (!admin(base, QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8' "
                                    "LC_COLLATE 'C.UTF-8' LC_CTYPE 'C.UTF-8'")
                         .arg(name))) {
        qFatal("cannot create the benchmark database on %s", qPrintable(base));
    }
    QUrl u(base);
    u.setPath(QLatin1Char('/') + name);
    return u.toString();
}

// Drops the database `name` made by freshDatabase().
inline void dropDatabase(const QString& name) {
    admin(serverUri(), QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

} // namespace bench
