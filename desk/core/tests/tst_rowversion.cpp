// Two desks on one data: every row the desks edit carries a version the
// database counts up at each update, a write of a row changed since it was
// read is refused with the catalogue's words, and codes taken as "largest
// plus 1" under the lock never repeat, also with two connections writing
// at the same moment from two threads. On the files, and (as .pg) on the
// office server.

#include <QSet>
#include <QTest>
#include <QThread>
#include <atomic>

#include "core/lookups.h"
#include "core/messages.h"
#include "core/schema.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using core::db::Database;
using core::db::ErrorKind;
using core::db::Recordset;
using Kind = core::db::Recordset::Kind;
namespace schema = core::schema;

namespace {

QVariant versionOf(Database& db, const QString& table, const QString& where,
                   const QVariantList& params = {}) {
    return db.scalar(QStringLiteral("select rowversion from %1 where %2").arg(table, where),
                     params);
}

QString changedText(const QString& table) {
    return core::catalogueMessage("データベース", "他端末変更", table)->text;
}

} // namespace

class TestRowVersion : public QObject {
    Q_OBJECT
private slots:
    // Each edited table counts its rows' versions up at every update, by a
    // statement or through a record set; an insert starts at 0.
    void updatesCountUp_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("insert");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("field");
        const QDateTime t(QDate(2026, 12, 1), QTime(9, 30, 5));
        QTest::newRow("customers") << "顧客マスタ"
                                   << "insert into 顧客マスタ (code, 名称) values (?, ?)"
                                   << QVariantList{501, "山田商店"} << "code = 501"
                                   << "住所1";
        QTest::newRow("numbers")
            << "電話番号"
            << "insert into 電話番号 (code, no, 名称, 電話番号) values (?, ?, ?, ?)"
            << QVariantList{501, 1, "山田商店", "0312345678"} << "電話番号 = '0312345678'"
            << "電話名称";
        QTest::newRow("calls") << "着信履歴"
                               << "insert into 着信履歴 (日付, code, 名称) values (?, ?, ?)"
                               << QVariantList{t, 501, "山田商店"} << "日付 = #2026/12/01 09:30:05#"
                               << "用件メモ";
        QTest::newRow("codes") << "コードマスタ"
                               << "insert into コードマスタ (kcode, code, sname) values (?, ?, ?)"
                               << QVariantList{"担当", "98", "佐藤"}
                               << "kcode = '担当' and code = '98'"
                               << "sname";
        QTest::newRow("nuisance") << "迷惑電話"
                                  << "insert into 迷惑電話 (電話番号, メモ) values (?, ?)"
                                  << QVariantList{"0120000000", "勧誘"} << "電話番号 = '0120000000'"
                                  << "メモ";
        QTest::newRow("settings") << "自社情報" << QString() << QVariantList{} << "1 = 1"
                                  << "YubinLocalEria";
    }
    void updatesCountUp() {
        QFETCH(QString, table);
        QFETCH(QString, insert);
        QFETCH(QVariantList, values);
        QFETCH(QString, where);
        QFETCH(QString, field);
        TestFiles files;
        auto db = files.data();
        if (!insert.isEmpty()) {
            QVERIFY2(db->execute(insert, values), qPrintable(db->lastError()));
            QCOMPARE(versionOf(*db, table, where).toLongLong(), 0);
        }
        const qint64 before = versionOf(*db, table, where).toLongLong();
        QVERIFY2(
            db->execute(QStringLiteral("update %1 set %2 = 'x' where %3").arg(table, field, where)),
            qPrintable(db->lastError()));
        QCOMPARE(versionOf(*db, table, where).toLongLong(), before + 1);
        Recordset rs = db->openRecordset(
            QStringLiteral("select * from %1 where %2").arg(table, where), Kind::Dynaset);
        QVERIFY(!rs.eof());
        QVERIFY(rs.edit());
        QVERIFY(rs.setField(field, "y"));
        QVERIFY2(rs.update(), qPrintable(rs.lastError()));
        QCOMPARE(versionOf(*db, table, where).toLongLong(), before + 2);
        QCOMPARE(rs.field(schema::kRowVersion).toLongLong(), before + 2);
    }

    // Desk A reads a customer, desk B changes it, A writes what it read:
    // refused, A told in the catalogue's words, B's change whole. The same
    // when A gives the version a screen showed to a record set opened later.
    void staleWriteIsRefused_data() {
        QTest::addColumn<bool>("shownEarlier");
        QTest::newRow("record set read earlier") << false;
        QTest::newRow("version shown earlier") << true;
    }
    void staleWriteIsRefused() {
        QFETCH(bool, shownEarlier);
        TestFiles files;
        auto a = files.data();
        auto b = files.data();
        QVERIFY(
            a->execute("insert into 顧客マスタ (code, 名称, 住所1, 顧客メモ) values (7, '丸山', "
                       "'東京都', 'A')"));
        const QVariant shown = versionOf(*a, "顧客マスタ", "code = 7");
        Recordset rs = a->openRecordset("select * from 顧客マスタ where code = 7", Kind::Dynaset);
        if (!shownEarlier) {
            QCOMPARE(rs.field("住所1").toString(), "東京都"); // A reads the row
        }
        QVERIFY(b->execute("update 顧客マスタ set 住所1 = '大阪府' where code = 7"));
        if (shownEarlier) {
            rs.close();
            rs = a->openRecordset("select * from 顧客マスタ where code = 7", Kind::Dynaset);
        }
        QVERIFY(rs.edit());
        if (shownEarlier) {
            rs.expectVersion(shown);
        }
        QVERIFY(rs.setField("顧客メモ", "Aのメモ"));
        QVERIFY(!rs.update());
        QCOMPARE(a->errorKind(), ErrorKind::Changed);
        QCOMPARE(a->lastError(), changedText("顧客マスタ"));
        QCOMPARE(rs.lastError(), changedText("顧客マスタ"));
        // Nothing of A's write, all of B's.
        QCOMPARE(b->scalar("select 住所1 from 顧客マスタ where code = 7").toString(), "大阪府");
        QCOMPARE(b->scalar("select 顧客メモ from 顧客マスタ where code = 7").toString(), "A");
        // Read again, A's write goes through and counts the version up.
        rs = a->openRecordset("select * from 顧客マスタ where code = 7", Kind::Dynaset);
        QVERIFY(rs.edit());
        QVERIFY(rs.setField("顧客メモ", "Aのメモ"));
        QVERIFY2(rs.update(), qPrintable(rs.lastError()));
        QCOMPARE(b->scalar("select 住所1 from 顧客マスタ where code = 7").toString(), "大阪府");
        QCOMPARE(b->scalar("select 顧客メモ from 顧客マスタ where code = 7").toString(), "Aのメモ");
        QCOMPARE(versionOf(*b, "顧客マスタ", "code = 7").toLongLong(), shown.toLongLong() + 2);
    }

    // A row deleted by another desk since it was read is not written either.
    void deletedRowIsRefused() {
        TestFiles files;
        auto a = files.data();
        auto b = files.data();
        QVERIFY(a->execute("insert into 顧客マスタ (code, 名称) values (8, '消える')"));
        Recordset rs = a->openRecordset("select * from 顧客マスタ where code = 8", Kind::Dynaset);
        QCOMPARE(rs.field("名称").toString(), "消える");
        QVERIFY(b->execute("delete * from 顧客マスタ where code = 8"));
        QVERIFY(rs.edit());
        QVERIFY(rs.setField("名称", "戻る"));
        QVERIFY(!rs.update());
        QCOMPARE(a->errorKind(), ErrorKind::Changed);
        QCOMPARE(b->scalar("select count(*) from 顧客マスタ").toInt(), 0);
    }

    // Two desks registering customers at the same moment: each takes the
    // next code under the lock and stores it; no code is taken twice. The
    // same for the numbers' no of one customer. Repeated, on two threads
    // with a connection each.
    void codesTakenAtOnceDiffer() {
        TestFiles files;
        {
            auto db = files.data();
            QVERIFY(db->execute("insert into 顧客マスタ (code, 名称) values (1, '共有')"));
        }
        constexpr int kRounds = 100;
        std::atomic<int> failures{0};
        auto registerCustomers = [&](int desk) {
            auto db = files.data();
            for (int i = 0; i < kRounds; ++i) {
                core::db::Transaction tx(*db);
                const qint32 code = core::nextCustomerCode(*db);
                const int no = core::nextNumberNo(*db, 1);
                if (code == 0 || no == 0 ||
                    !db->execute("insert into 顧客マスタ (code, 名称) values (?, ?)",
                                 {code, QStringLiteral("desk%1-%2").arg(desk).arg(i)}) ||
                    !db->execute(
                        "insert into 電話番号 (code, no, 名称, 電話番号) values (1, ?, "
                        "'共有', ?)",
                        {no, QStringLiteral("03%1%2").arg(desk).arg(i, 8, 10, QChar('0'))}) ||
                    !tx.commit()) {
                    ++failures;
                    qWarning("desk %d: %s", desk, qPrintable(db->lastError()));
                }
                // Both desks come back for the next round at about the same
                // moment, so the rounds keep meeting each other.
                QThread::yieldCurrentThread();
            }
        };
        QThread* one = QThread::create(registerCustomers, 1);
        QThread* two = QThread::create(registerCustomers, 2);
        one->start();
        two->start();
        QVERIFY(one->wait(300000));
        QVERIFY(two->wait(300000));
        delete one;
        delete two;
        QCOMPARE(failures.load(), 0);
        auto db = files.data();
        QCOMPARE(db->scalar("select count(*) from 顧客マスタ").toInt(), 2 * kRounds + 1);
        QCOMPARE(db->scalar("select count(distinct code) from 顧客マスタ").toInt(),
                 2 * kRounds + 1);
        QCOMPARE(db->scalar("select max(code) from 顧客マスタ").toInt(), 2 * kRounds + 1);
        QCOMPARE(db->scalar("select count(*) from 電話番号 where code = 1").toInt(), 2 * kRounds);
        QCOMPARE(db->scalar("select count(distinct no) from 電話番号 where code = 1").toInt(),
                 2 * kRounds);
    }

    // The lock belongs to a transaction: asked for outside one it is refused.
    void lockOutsideATransactionIsRefused() {
        TestFiles files;
        auto db = files.data();
        QVERIFY(!db->lockUntilCommit(core::kCustomerCodeLock));
        core::db::Transaction tx(*db);
        QVERIFY2(db->lockUntilCommit(core::kCustomerCodeLock), qPrintable(db->lastError()));
        QVERIFY(db->lockUntilCommit(core::kCustomerCodeLock)); // again, by the holder
        QVERIFY(tx.commit());
    }

    // A data file (or server) of the version before: no version column, no
    // trigger, an older catalogue. The upgrade adds both; rows read as
    // version 0 and count up from there; the incoming-call list gets the
    // column too.
    void upgradeAddsTheVersions() {
        TestFiles files;
        const bool server = onServerEngine();
        {
            auto data = files.data();
            auto work = files.work();
            QVERIFY(data->execute("insert into 顧客マスタ (code, 名称) values (3, '古い客')"));
            for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
                if (!schema::rowVersionField(*t)) {
                    continue;
                }
                const QString trigger = schema::quoteIdent(t->name + "_rowversion");
                const QString table = schema::quoteIdent(t->name);
                const QString drop =
                    QString(server ? "DROP TRIGGER %1 ON %2; " : "DROP TRIGGER %1; ") +
                    "ALTER TABLE %2 DROP COLUMN rowversion";
                QVERIFY2(data->executeNative(drop.arg(trigger, table)),
                         qPrintable(data->lastError()));
            }
            for (const char* t : {"w着信表示", "w着信表示ソート"}) {
                QVERIFY2(work->executeNative(QStringLiteral("ALTER TABLE %1 DROP COLUMN rowversion")
                                                 .arg(schema::quoteIdent(QString::fromUtf8(t)))),
                         qPrintable(work->lastError()));
            }
            QVERIFY(
                work->execute("delete * from テーブル更新情報 where フィールド名 = 'rowversion'"));
            QVERIFY(data->execute("update 自社情報 set Version = '2.19'"));
        }
        auto data = files.data();
        auto work = files.work();
        core::createNewTable(*data, *work);
        QVERIFY(core::isCurrentSchema(*data));
        for (const schema::Table* t : schema::tablesOf(schema::File::Data)) {
            if (!schema::rowVersionField(*t)) {
                continue;
            }
            bool has = false;
            for (const auto& f : data->tableDef(t->name).fields()) {
                has = has || f.name == schema::kRowVersion;
            }
            QVERIFY2(has, qPrintable(t->name));
        }
        for (const char* t : {"w着信表示", "w着信表示ソート"}) {
            bool has = false;
            for (const auto& f : work->tableDef(QString::fromUtf8(t)).fields()) {
                has = has || f.name == schema::kRowVersion;
            }
            QVERIFY2(has, t);
        }
        // The old row: version 0 to a writer, then counted up by the trigger.
        QCOMPARE(data->scalar("select 名称 from 顧客マスタ where code = 3").toString(), "古い客");
        Recordset rs =
            data->openRecordset("select * from 顧客マスタ where code = 3", Kind::Dynaset);
        QVERIFY(rs.edit());
        rs.expectVersion(0);
        QVERIFY(rs.setField("住所1", "京都府"));
        QVERIFY2(rs.update(), qPrintable(rs.lastError()));
        QCOMPARE(versionOf(*data, "顧客マスタ", "code = 3").toLongLong(), 1);
        QVERIFY(data->execute("update 顧客マスタ set 住所2 = '1-1' where code = 3"));
        QCOMPARE(versionOf(*data, "顧客マスタ", "code = 3").toLongLong(), 2);
        // A second start changes nothing more.
        core::createNewTable(*data, *work);
        QCOMPARE(versionOf(*data, "顧客マスタ", "code = 3").toLongLong(), 2);
    }
};

QTEST_GUILESS_MAIN(TestRowVersion)
#include "tst_rowversion.moc"
