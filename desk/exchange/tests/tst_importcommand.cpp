// ctiimport from the shell: each kind of file, the dry run, the duplicate
// choice, and one line naming the fault otherwise.

#include <QCryptographicHash>
#include <QTest>

#include "core/tests/testfiles.h"
#include "exchange/importcommand.h"
#include "exchange/textcodec.h"

namespace {

// SHA-256 of the file's bytes, used to show that a failed or dry run left the data file byte for
// byte as it was.
QByteArray hashOf(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace

class TstImportCommand : public QObject {
    Q_OBJECT
private slots:
    void files_data();
    void files();
};

void TstImportCommand::files_data() {
    // The file name's suffix picks the kind of import; says is looked for on stdout when exit is 0
    // and on stderr otherwise.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exit");
    QTest::addColumn<QString>("says");
    QTest::addColumn<int>("customers"); // -1: the data file must be unchanged

    QFile jet(QStringLiteral(EXCHANGE_TEST_DATA "/jet/shared-fixture.mdb"));
    jet.open(QIODevice::ReadOnly);
    const QByteArray fixture = jet.readAll();
    // 山田商店 repeats the seeded customer by name only, since its number differs, and 新しい客 is new: 2
    // customers either way, and merge gives 山田商店 a second number.
    const QByteArray csv =
        exchange::toCp932(QStringLiteral("名称,ふりがな,電話番号\r\n山田商店,やまだ,03-1111-"
                                         "2222\r\n新しい客,あたらしい,03-5555-6666\r\n"));

    QTest::newRow("Jet file") << "old.mdb" << fixture << QStringList{} << 0 << "顧客マスタ 61 件"
                              << 61;
    QTest::newRow("Jet file, dry run")
        << "old.mdb" << fixture << QStringList{"--dry-run"} << 0 << "would replace" << -1;
    QTest::newRow("CSV, duplicates skipped")
        << "list.csv" << csv << QStringList{} << 0 << "追加 1 件" << 2;
    QTest::newRow("CSV, duplicates merged")
        << "list.csv" << csv << QStringList{"--duplicates", "merge"} << 0 << "統合 1 件" << 2;
    QTest::newRow("CSV, dry run") << "list.csv" << csv << QStringList{"--dry-run"} << 0
                                  << "1 with a name already present" << -1;
    QTest::newRow("vCard")
        << "phone.vcf"
        << QByteArray(
               "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:電話帳の人\r\nTEL:09012345678\r\nEND:VCARD\r\n")
        << QStringList{} << 0 << "追加 1 件" << 2;
    // Half the fixture plus one byte: a damaged Jet file, exit 1 and the current data kept.
    QTest::newRow("damaged Jet file") << "bad.mdb" << fixture.left(fixture.size() / 2 + 1)
                                      << QStringList{} << 1 << "current data were kept" << -1;
    QTest::newRow("binary CSV") << "bin.csv" << QByteArray("\x00\x01\x02\xff", 4) << QStringList{}
                                << 1 << "not a text file" << -1;
    QTest::newRow("other kind of file") << "notes.txt.gz" << QByteArray("x") << QStringList{} << 1
                                        << "not a .mdb, .csv or .vcf file" << -1;
    // An unknown --duplicates value is a usage error with exit 2, and the data file must stay
    // unchanged.
    QTest::newRow("bad duplicate choice")
        << "list.csv" << csv << QStringList{"--duplicates", "keep"} << 2 << "usage: ctiimport"
        << -1;
}

void TstImportCommand::files() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, options);
    QFETCH(int, exit);
    QFETCH(QString, says);
    QFETCH(int, customers);
    TestFiles files;
    {
        auto data = files.data();
        QVERIFY(data->execute(QStringLiteral("delete * from 顧客マスタ")));
        QVERIFY(data->execute(QStringLiteral("delete * from 電話番号")));
        QVERIFY(data->execute(
            QStringLiteral("insert into 顧客マスタ (code, 名称) values (1, '山田商店')")));
        QVERIFY(data->execute(QStringLiteral("insert into 電話番号 (code, no, 名称, 電話番号) "
                                             "values (1, 1, '山田商店', '0399990000')")));
    }
    // Hashed after seeding, so an unchanged hash proves the command wrote nothing.
    const QByteArray before = hashOf(files.paths.dataDb);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();

    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    // Arguments are the file, the data directory, then the options.
    const int code =
        exchange::runImportCommand(QStringList{path, files.paths.dataDir} + options, out, err);
    QCOMPARE(code, exit);
    QVERIFY2((exit == 0 ? outText : errText).contains(says), qPrintable(outText + errText));
    if (exit != 0) {
        // After trimming, no newline may remain: the failure is told in exactly one line.
        QCOMPARE(errText.trimmed().count(QLatin1Char('\n')), 0); // one line
    }
    if (customers < 0) {
        QCOMPARE(hashOf(files.paths.dataDb), before);
        return;
    }
    auto data = files.data();
    QCOMPARE(data->scalar(QStringLiteral("select count(*) from 顧客マスタ")).toInt(), customers);
    // With merge, customer 1 keeps 0399990000 and gains the CSV's number, 2 in all.
    if (options.contains(QStringLiteral("merge"))) {
        QCOMPARE(
            data->scalar(QStringLiteral("select count(*) from 電話番号 where code = 1")).toInt(),
            2);
    }
}

QTEST_GUILESS_MAIN(TstImportCommand)
#include "tst_importcommand.moc"
