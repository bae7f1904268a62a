#include "care/deletion.h"

#include "core/db/database.h"
#include "core/lookups.h"

namespace care {
namespace {

struct Statement {
    QString sql;
    QVariantList params;
};

Deleted run(core::db::Database& data, const QList<Statement>& statements) {
    if (!data.isOpen()) {
        return {false, QStringLiteral("データベースが閉じています")};
    }
    core::db::Transaction tx(data);
    if (!tx.active()) {
        return {false, tx.begun().message()};
    }
    for (const Statement& s : statements) {
        // A file that cannot be written as a whole (damaged, full,
        // read-only, held by another program) or a server gone undoes the
        // command. Any other failure concerns that statement alone (a
        // table an older file lacks), and the next one is still tried.
        if (core::db::Status st = data.execute(s.sql, s.params); !st && st.lostUnitOfWork()) {
            return {false, st.message()}; // rolled back as tx goes
        }
    }
    if (core::db::Status st = tx.commit(); !st) {
        return {false, st.message()};
    }
    return {};
}

QList<Statement> customerStatements() {
    return {{QStringLiteral("delete * from 着信履歴"), {}},
            {QStringLiteral("delete * from 顧客マスタ"), {}},
            {QStringLiteral("delete * from 電話番号"), {}}};
}

const Statement kCodeNames{QStringLiteral("update コードマスタ set sname = null "), {}};

} // namespace

Deleted deleteAllKokyaku(core::db::Database& data) {
    return run(data, customerStatements());
}

Deleted delAllCodeMaster(core::db::Database& data) {
    return run(data, {kCodeNames});
}

Deleted deleteAllCalls(core::db::Database& data) {
    return run(data, {{QStringLiteral("delete * from 着信履歴"), {}}});
}

Deleted deleteAllData(core::db::Database& data) {
    QList<Statement> all = customerStatements();
    all << kCodeNames << Statement{QStringLiteral("delete * from 自社情報"), {}};
    return run(data, all);
}

Deleted deleteCustomer(core::db::Database& data, qint32 code) {
    // The chosen customer and any of exactly its stored name, as the
    // customer list deletes; a name that differs in width or case is
    // another customer.
    QList<qint32> codes = core::sameNamedCustomers(data, {code});
    if (codes.isEmpty()) {
        codes << code; // its calls may still be logged
    }
    QList<Statement> all;
    for (qint32 c : codes) {
        all << Statement{QStringLiteral("delete * from 着信履歴 where code = ?"), {c}}
            << Statement{QStringLiteral("delete * from 顧客マスタ where code = ?"), {c}}
            << Statement{QStringLiteral("delete * from 電話番号 where code = ?"), {c}};
    }
    return run(data, all);
}

} // namespace care
