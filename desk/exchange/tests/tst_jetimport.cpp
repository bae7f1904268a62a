// The Jet data file of the Windows desk read in: the shared fixture, made
// by an independent Access writer, reproduced value for value; files that
// must be refused leave the data in use exactly as it was.

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>

#include "core/schema.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "exchange/jetimport.h"

namespace {

QString fixturePath() {
    return QStringLiteral(EXCHANGE_TEST_DATA "/jet/shared-fixture.mdb");
}

// The JSON holds every table's row_count and rows by field; without it the run cannot go on.
QJsonObject expected() {
    QFile f(QStringLiteral(EXCHANGE_TEST_DATA "/jet/shared-fixture.expected.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        qFatal("no fixture JSON");
    }
    return QJsonDocument::fromJson(f.readAll()).object();
}

// Empty on a file that cannot be opened, so a missing file never equals a real hash.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The fixture with its bytes changed by edit, written to dir.
QString variant(const QString& dir, const QString& name,
                const std::function<void(QByteArray&)>& edit) {
    // The fixture is read whole, edited in memory and written under name in dir; the fixture
    // itself is never changed.
    QFile in(fixturePath());
    in.open(QIODevice::ReadOnly);
    QByteArray bytes = in.readAll();
    edit(bytes);
    const QString path = dir + QLatin1Char('/') + name;
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(bytes);
    return path;
}

// Compares one stored value with the fixture's JSON for it.
QString differs(const QVariant& got, const QJsonValue& want) {
    // Empty text when equal, otherwise a reason; Null on either side is checked first, then
    // booleans, numbers as doubles, and everything else as text.
    if (want.isNull()) {
        return got.isNull() ? QString()
                            : QStringLiteral("expected Null, got «%1»").arg(got.toString());
    }
    if (got.isNull()) {
        return QStringLiteral("expected «%1», got Null").arg(want.toVariant().toString());
    }
    if (want.isBool()) {
        return got.toBool() == want.toBool() ? QString() : QStringLiteral("boolean differs");
    }
    if (want.isDouble()) {
        return got.toDouble() == want.toDouble()
                   ? QString()
                   : QStringLiteral("expected %1, got %2").arg(want.toDouble()).arg(got.toString());
    }
    const QString w = want.toString();
    QString g = got.toString();
    // Dates are written yyyy-MM-dd HH:mm:ss, the form the JSON holds them in.
    if (got.typeId() == QMetaType::QDateTime) {
        g = got.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    if (g == w) {
        return {};
    }
    // At most 40 characters of each side are shown, but both full lengths, so long texts that
    // differ only near the end are still told apart.
    return QStringLiteral("expected «%1» (%2 chars), got «%3» (%4 chars)")
        .arg(w.left(40))
        .arg(w.size())
        .arg(g.left(40))
        .arg(g.size());
}

} // namespace

class TstJetImport : public QObject {
    Q_OBJECT
private slots:
    void fixtureReproducedExactly();
    void readInKeepsThePreviousFileAsBak();
    void refusedFilesLeaveTheDataUntouched_data();
    void refusedFilesLeaveTheDataUntouched();
    void unknownTablesAndFieldsAreNamed();
    void undecodableCharactersAreReportedWithTableAndRow();
};

void TstJetImport::fixtureReproducedExactly() {
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("converted.mdb"));
    const exchange::JetOutcome out = exchange::convertJetFile(fixturePath(), target, {});
    QCOMPARE(out.result, exchange::JetOutcome::Done);
    QVERIFY2(out.report.problems.isEmpty(), qPrintable(out.report.summary()));
    QVERIFY2(out.report.unknownTables.isEmpty(), qPrintable(out.report.summary()));
    QVERIFY2(out.report.missingTables.isEmpty(), qPrintable(out.report.summary()));

    QString error;
    auto db = core::db::Database::open(target, &error);
    QVERIFY2(db, qPrintable(error));
    const QJsonObject tables = expected()[QStringLiteral("tables")].toObject();
    // Seven tables in the JSON, each checked below.
    QCOMPARE(tables.size(), 7);
    for (auto t = tables.begin(); t != tables.end(); ++t) {
        const QJsonObject table = t->toObject();
        const QJsonArray rows = table[QStringLiteral("rows")].toArray();
        QCOMPARE(rows.size(), table[QStringLiteral("row_count")].toInt());
        // Stored order is the order the rows were appended in.
        auto rs = db->openRecordset(QStringLiteral("select * from [%1]").arg(t.key()));
        int n = 0;
        for (; !rs.eof(); rs.moveNext(), ++n) {
            QVERIFY2(n < rows.size(), qPrintable(t.key() + QStringLiteral(": too many rows")));
            const QJsonObject want = rows[n].toObject();
            // Only the fields the JSON names are compared.
            for (auto v = want.begin(); v != want.end(); ++v) {
                const QString why = differs(rs.field(v.key()), v.value());
                QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("%1 row %2 %3: %4")
                                                       .arg(t.key())
                                                       .arg(n + 1)
                                                       .arg(v.key(), why)));
            }
        }
        QCOMPARE(n, rows.size());
        bool counted = false;
        // Every table of the JSON must appear in report.rows with the count actually stored.
        for (const auto& [name, count] : out.report.rows) {
            if (name == t.key()) {
                QCOMPARE(count, rows.size());
                counted = true;
            }
        }
        QVERIFY(counted);
    }
}

void TstJetImport::readInKeepsThePreviousFileAsBak() {
    TestFiles files;
    QString error;
    QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
    // A marker customer, code 500, shows afterwards that the old data is no longer the one in use.
    QVERIFY(core::dataDb()->execute(
        QStringLiteral("insert into 顧客マスタ (code, 名称) values (500, '前のデータ')")));
    // Hashed after the insert, to compare with the .bak once the file has been replaced.
    const QByteArray before = fileHash(files.paths.dataDb);

    qint64 lastDone = 0, lastTotal = 0;
    const exchange::JetOutcome out =
        exchange::readJetDataFile(fixturePath(), [&](qint64 done, qint64 total) {
            lastDone = done;
            lastTotal = total;
            return true;
        });
    QCOMPARE(out.result, exchange::JetOutcome::Done);
    // The total counts rows across the tables, more than 700, and the last report must reach it.
    QVERIFY(lastTotal > 700);
    QCOMPARE(lastDone, lastTotal);

    // The desk now works on the imported customers...
    QCOMPARE(core::dataDb()->scalar(QStringLiteral("select count(*) from 顧客マスタ")).toInt(), 61);
    QVERIFY(core::dataDb()
                ->scalar(QStringLiteral("select 名称 from 顧客マスタ where code = 500"))
                .isNull());
    // ...brought up to this version, and the previous file waits beside it.
    QCOMPARE(core::dataDb()->scalar(QStringLiteral("select Version from 自社情報")).toString(),
             core::schema::kVersion);
    // The .bak is byte for byte the file as it was before the read.
    QCOMPARE(fileHash(files.paths.dataDb + QStringLiteral(".bak")), before);
    QVERIFY(!QFile::exists(files.paths.dataDb + QStringLiteral(".jet")));
    core::shutDown();
}

void TstJetImport::refusedFilesLeaveTheDataUntouched_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("refusal");
    QTest::newRow("table missing") << "missing" << int(exchange::JetFile::NotJet);
    QTest::newRow("bytes flipped in the pages") << "flipped" << int(exchange::JetFile::Damaged);
    QTest::newRow("cut short") << "truncated" << int(exchange::JetFile::Damaged);
    QTest::newRow("Access 2007 accdb") << "accdb" << int(exchange::JetFile::NewerFormat);
    QTest::newRow("random bytes") << "random" << int(exchange::JetFile::NotJet);
    QTest::newRow("empty file") << "empty" << int(exchange::JetFile::NotJet);
}

void TstJetImport::refusedFilesLeaveTheDataUntouched() {
    QFETCH(QString, kind);
    QFETCH(int, refusal);
    TestFiles files;
    QTemporaryDir dir;
    QString path;
    if (kind == QLatin1String("missing")) {
        // The call log renamed in the catalogue: the file has no 着信履歴.
        path = variant(dir.path(), QStringLiteral("missing.mdb"), [](QByteArray& b) {
            // Eight bytes are the four UTF-16 units of the name; the new name has the same length,
            // so no other byte moves.
            const QByteArray from = QByteArray(reinterpret_cast<const char*>(u"着信履歴"), 8);
            const QByteArray to = QByteArray(reinterpret_cast<const char*>(u"着信記録"), 8);
            QVERIFY(b.contains(from));
            b.replace(from, to);
        });
    } else if (kind == QLatin1String("flipped")) {
        // Every byte of the pages holding the customers' rows inverted.
        path = variant(dir.path(), QStringLiteral("flipped.mdb"), [](QByteArray& b) {
            // Worked: bytes 20 × 4096 = 81920 up to 163839 are inverted.
            for (qsizetype i = 20 * 4096; i < 40 * 4096; ++i) {
                b[i] = char(~b[i]);
            }
        });
    } else if (kind == QLatin1String("truncated")) {
        // Keeps half the file plus 100 bytes.
        path = variant(dir.path(), QStringLiteral("cut.mdb"),
                       [](QByteArray& b) { b.truncate(b.size() / 2 + 100); });
    } else if (kind == QLatin1String("accdb")) {
        // Fifteen bytes from offset 4 and the byte at 0x14 rewritten; the row expects NewerFormat.
        path = variant(dir.path(), QStringLiteral("new.accdb"), [](QByteArray& b) {
            b.replace(4, 15, "Standard ACE DB");
            b[0x14] = 2;
        });
    } else if (kind == QLatin1String("random")) {
        path = variant(dir.path(), QStringLiteral("random.mdb"), [](QByteArray& b) {
            // Fresh random bytes on each run, the fixture's length.
            for (qsizetype i = 0; i < b.size(); ++i) {
                b[i] = char(QRandomGenerator::global()->bounded(256));
            }
        });
    } else {
        path = variant(dir.path(), QStringLiteral("empty.mdb"), [](QByteArray& b) { b.clear(); });
    }

    QString error;
    // The data in use is started before the refused read, and hashed while open.
    QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
    const QByteArray before = fileHash(files.paths.dataDb);
    const exchange::JetOutcome out = exchange::readJetDataFile(path, {});
    QCOMPARE(out.result, exchange::JetOutcome::Refused);
    QCOMPARE(int(out.refusal), refusal);
    QVERIFY(!out.detail.isEmpty());
    if (kind == QLatin1String("missing")) {
        QVERIFY2(out.detail.contains(QStringLiteral("着信履歴")), qPrintable(out.detail));
    }
    // Still the same handle on the same file, and nothing left beside it.
    QVERIFY(core::dataDb()->execute(QStringLiteral("select count(*) from 顧客マスタ")));
    // Shut down first so the file is closed before it is hashed.
    core::shutDown();
    QCOMPARE(fileHash(files.paths.dataDb), before);
    QVERIFY(!QFile::exists(files.paths.dataDb + QStringLiteral(".bak")));
    QVERIFY(!QFile::exists(files.paths.dataDb + QStringLiteral(".jet")));
}

void TstJetImport::unknownTablesAndFieldsAreNamed() {
    QTemporaryDir dir;
    // 都道府県 renamed: an unknown table, and ours missing and left empty;
    // 顧客マスタ's Email renamed: an extra field, and ours missing (Null).
    const QString path = variant(dir.path(), QStringLiteral("renamed.mdb"), [](QByteArray& b) {
        // n characters in UTF-16 are n × 2 bytes; each replacement keeps the length, so every
        // offset in the file stays put.
        auto utf16 = [](const char16_t* s, int n) {
            return QByteArray(reinterpret_cast<const char*>(s), n * 2);
        };
        QVERIFY(b.contains(utf16(u"都道府県", 4)));
        b.replace(utf16(u"都道府県", 4), utf16(u"都道府名", 4));
        QVERIFY(b.contains(utf16(u"Email", 5)));
        b.replace(utf16(u"Email", 5), utf16(u"Emaix", 5));
    });
    const exchange::JetOutcome out =
        exchange::convertJetFile(path, dir.filePath(QStringLiteral("out.mdb")), {});
    QCOMPARE(out.result, exchange::JetOutcome::Done);
    QCOMPARE(out.report.unknownTables, QStringList{QStringLiteral("都道府名")});
    QCOMPARE(out.report.missingTables, QStringList{QStringLiteral("都道府県")});
    QCOMPARE(out.report.extraFields, QStringList{QStringLiteral("顧客マスタ.Emaix")});
    QCOMPARE(out.report.missingFields, QStringList{QStringLiteral("顧客マスタ.Email")});
    // The summary the user reads must name all four.
    for (const char* named : {"都道府名", "都道府県", "顧客マスタ.Emaix", "顧客マスタ.Email"}) {
        QVERIFY2(out.report.summary().contains(QString::fromUtf8(named)), named);
    }
    // The rest of the customer came across.
    QString error;
    auto db = core::db::Database::open(dir.filePath(QStringLiteral("out.mdb")), &error);
    // All 61 customers still come across, but with Email Null everywhere since no field of that
    // name remained.
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from 顧客マスタ")).toInt(), 61);
    QCOMPARE(db->scalar(QStringLiteral("select count(*) from 顧客マスタ where Email is not null"))
                 .toInt(),
             0);
}

void TstJetImport::undecodableCharactersAreReportedWithTableAndRow() {
    QTemporaryDir dir;
    // 𠮷 (a surrogate pair) with its second half overwritten: the first half
    // alone is no character.
    const QString path = variant(dir.path(), QStringLiteral("halves.mdb"), [](QByteArray& b) {
        const QByteArray pair("\x42\xD8\xB7\xDF", 4);
        // More than 10 occurrences, so several tables are hit.
        QVERIFY(b.count(pair) > 10);
        b.replace(pair, QByteArray("\x42\xD8\x41\x00", 4));
    });
    const QString target = dir.filePath(QStringLiteral("out.mdb"));
    const exchange::JetOutcome out = exchange::convertJetFile(path, target, {});
    QCOMPARE(out.result, exchange::JetOutcome::Done);
    QStringList where;
    // Each problem carries its table, a 1-based row and the field.
    for (const exchange::JetProblem& p : out.report.problems) {
        where << QStringLiteral("%1/%2/%3").arg(p.table).arg(p.row).arg(p.field);
    }
    for (const char* expected : {"顧客マスタ/49/名称", "顧客マスタ/49/顧客メモ", "電話番号/81/名称",
                                 "着信履歴/99/用件メモ"}) {
        QVERIFY2(where.contains(QString::fromUtf8(expected)), qPrintable(where.join(", ")));
    }
    // The summary writes a problem as table, row number with 行目, then field.
    QVERIFY(out.report.summary().contains(QStringLiteral("顧客マスタ 49 行目 名称")));
    // Stored with a visible replacement, never as '?'.
    QString error;
    auto db = core::db::Database::open(target, &error);
    // JSON row 48 is the 49th row, the one reported; its code finds the stored name, which starts
    // with U+FFFD followed by the overwriting A.
    QCOMPARE(db->scalar(QStringLiteral("select 名称 from 顧客マスタ where code = ?"),
                        {expected()[QStringLiteral("tables")][QStringLiteral("顧客マスタ")]
                                   [QStringLiteral("rows")][48][QStringLiteral("code")]
                                       .toInt()})
                 .toString(),
             QStringLiteral("\uFFFDA田　花子"));
}

QTEST_GUILESS_MAIN(TstJetImport)
#include "tst_jetimport.moc"
