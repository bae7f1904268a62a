// The server's jpfold() folds as the desk does: every code point of the
// Basic Multilingual Plane, the kana with every form of the voiced marks,
// and the characters beyond it that customers' names carry. The sqlite
// side's jpfold() (the same function in libjpfold) is the reference.

#include <QTest>

#include "core/db/database.h"
#include "core/fold.h"
#include "core/tests/pgtestdb.h"

namespace {

QString ucs4(char32_t c) {
    return QString::fromUcs4(&c, 1);
}

QString folded(const QString& s) {
    return core::fold::key(s);
}

// Folds the texts on the server in one statement; joined by U+0001, which
// folds to itself and joins with nothing.
QStringList serverFold(PGconn* c, const QStringList& texts) {
    const QByteArray joined = texts.join(QChar(1)).toUtf8();
    const char* values[] = {joined.constData()};
    PGresult* r = PQexecParams(c,
                               "SELECT string_agg(jpfold(t), E'\\x01' ORDER BY n) FROM "
                               "unnest(string_to_array($1, E'\\x01')) WITH ORDINALITY AS u(t, n)",
                               1, nullptr, values, nullptr, nullptr, 0);
    QStringList out;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
        out = QString::fromUtf8(PQgetvalue(r, 0, 0)).split(QChar(1));
    } else {
        qWarning("%s", PQresultErrorMessage(r));
    }
    PQclear(r);
    return out;
}

} // namespace

class TestPgFold : public QObject {
    Q_OBJECT

    PgTestDb db_;
    PGconn* conn_ = nullptr;

    void compare(const QStringList& texts) {
        const QStringList got = serverFold(conn_, texts);
        QCOMPARE(got.size(), texts.size());
        int mismatches = 0;
        for (int i = 0; i < texts.size(); ++i) {
            if (got[i] != folded(texts[i])) {
                if (++mismatches <= 10) {
                    qWarning("U+%s: server %s, desk %s",
                             qPrintable(QString::number(texts[i].toUcs4().value(0), 16)),
                             qPrintable(got[i]), qPrintable(folded(texts[i])));
                }
            }
        }
        QCOMPARE(mismatches, 0);
    }

private slots:
    void initTestCase() {
        REQUIRE_PG();
        QVERIFY(db_.ok());
        QVERIFY(db_.installFunctions());
        conn_ = PQconnectdb(db_.uri().toUtf8().constData());
        QCOMPARE(PQstatus(conn_), CONNECTION_OK);
    }
    void cleanupTestCase() { PQfinish(conn_); }

    void everyCodePointOfTheBmp() {
        QStringList texts;
        for (char32_t c = 2; c <= 0xFFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF) {
                continue; // not characters: the server refuses them
            }
            texts << ucs4(c);
            if (texts.size() == 8192) {
                compare(texts);
                texts.clear();
            }
        }
        compare(texts);
    }

    // Every kana before every spelling of the voiced and semi-voiced marks,
    // and a mark that follows a join.
    void kanaWithTheirMarks() {
        QStringList texts;
        const char32_t marks[] = {0x3099, 0x309A, 0x309B, 0x309C, 0xFF9E, 0xFF9F};
        for (char32_t base = 0x3041; base <= 0x30FF; ++base) {
            for (char32_t m : marks) {
                texts << ucs4(base) + ucs4(m) << ucs4(base) + ucs4(m) + ucs4(m);
            }
        }
        for (char32_t base = 0xFF61; base <= 0xFF9F; ++base) {
            for (char32_t m : marks) {
                texts << ucs4(base) + ucs4(m);
            }
        }
        texts << QStringLiteral("ｶﾞｷﾞｸﾞ ﾊﾟﾋﾟﾌﾟ ｳﾞｧｲｵﾘﾝ") << QStringLiteral("ABCＡＢＣａｂｃ１２３");
        compare(texts);
    }

    // Names beyond the BMP, as customers write them.
    void charactersBeyondTheBmp() {
        compare({QStringLiteral("𠮷野家"), QStringLiteral("𩸽の干物"), QStringLiteral("𡈽"),
                 QStringLiteral("😀"), ucs4(0x10400), ucs4(0x1E900), ucs4(0x16E40)});
    }

    // The sqlite3 side's jpfold(), as the extension gives it, is the desk's.
    void theFilesFunctionIsTheSame() {
        QTemporaryDir dir;
        QString error;
        auto db = core::db::Database::create(dir.filePath("f.db"), &error);
        QVERIFY2(db, qPrintable(error));
        const QStringList samples = {QStringLiteral("ｶﾞ用件１ABC"), QStringLiteral("𠮷ﾊﾟ"),
                                     QStringLiteral("ゝゞ")};
        for (const QString& s : samples) {
            QCOMPARE(db->scalar(QStringLiteral("select jpfold(?)"), {s}).toString(), folded(s));
        }
    }
};

QTEST_GUILESS_MAIN(TestPgFold)
#include "tst_pgfold.moc"
