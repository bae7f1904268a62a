// Data care on the office server: the data-file save and the backup set
// hold the server's data exported as a data file any desk (and lha) reads;
// reading a file or restoring a set keeps the server's data as they were in
// a data file first, then replaces them in one transaction, all or nothing;
// a deletion command that fails part way on the server deletes nothing.
// Needs RBCTI_TEST_PG; skips without it.

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <libpq-fe.h>

#include "care/backup/backupcommand.h"
#include "care/backup/backupset.h"
#include "care/datafilecopy.h"
#include "care/deletion.h"
#include "care/frmhosyu.h"
#include "care/lzh/lzharchive.h"
#include "controls/button/vxcmdbtn.h"
#include "core/db/database.h"
#include "core/office.h"
#include "core/startup.h"
#include "core/tests/pgtestdb.h"
#include "core/tests/testfiles.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

using core::db::Database;

namespace {

int count(Database& db, const QString& table) {
    return db.scalar(QStringLiteral("select count(*) from [%1]").arg(table)).toInt();
}

QStringList names(Database& db) {
    QStringList out;
    for (auto rs = db.openRecordset("select 名称 from 顧客マスタ order by code"); !rs.eof();
         rs.moveNext()) {
        out << rs.field("名称").toString();
    }
    return out;
}

// ctibackup's exit code; *said gets what it printed, *errorLines its errors.
int backup(const QStringList& args, const QString& dataDir, QString* said = nullptr,
           QString* errorLines = nullptr) {
    QString out, err;
    QTextStream o(&out), e(&err);
    const int rc = care::runBackupCommand(args + QStringList{"--data", dataDir}, QString(),
                                          QDir::homePath(), o, e);
    if (said) {
        *said = out + err;
    }
    if (errorLines) {
        *errorLines = err;
    }
    return rc;
}

} // namespace

class TestOfficeCare : public QObject {
    Q_OBJECT

    // An office desk on a fresh server holding two customers and a call.
    std::unique_ptr<TestFiles> desk_;

    void startOffice() {
        desk_ = std::make_unique<TestFiles>();
        desk_->onServer();
        QString error;
        QVERIFY2(core::startUp(desk_->paths, &error), qPrintable(error));
        Database& data = *core::dataDb();
        QCOMPARE(data.engineName(), QStringLiteral("PostgreSQL"));
        QVERIFY(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (1, "
                             "'サーバーの顧客', 'さーばー')"));
        QVERIFY(data.execute(
            "insert into 顧客マスタ (code, 名称, ふりがな) values (2, 'もう一社', 'もう')"));
        QVERIFY(data.execute("insert into 電話番号 (code, no, 名称, 電話番号) values (1, 1, "
                             "'サーバーの顧客', '0312345678')"));
        QVERIFY(data.execute("insert into 着信履歴 (日付, code, 名称, 電話番号) values "
                             "(#2026/12/01 09:00:00#, 1, 'サーバーの顧客', '0312345678')"));
    }

private slots:
    void initTestCase() { REQUIRE_PG(); }
    void cleanup() {
        ui::MessageBoxes::unscript();
        ui::FileDialogs::unscript();
        core::shutDown();
        desk_.reset();
    }

    // The save and the backup set hold the server's data as a data file.
    void saveAndBackupExportTheServer() {
        startOffice();
        QTemporaryDir out;
        const QString target = out.filePath("copy.mdb");
        const care::CopyOutcome saved = care::saveDataFile(target, {});
        QVERIFY2(saved.result == care::CopyOutcome::Done, qPrintable(saved.detail));
        QString error;
        {
            auto copy = Database::open(target, &error);
            QVERIFY2(copy, qPrintable(error));
            QCOMPARE(names(*copy), (QStringList{"サーバーの顧客", "もう一社"}));
            QCOMPARE(count(*copy, "着信履歴"), 1);
        }

        const QString setDir = out.filePath("set");
        QVERIFY(QDir().mkpath(setDir));
        QString said;
        QCOMPARE(backup({"save", setDir}, desk_->paths.dataDir, &said), 0);
        const QString archive = QDir(setDir).filePath(care::kArchiveFile);
        QVERIFY2(QFileInfo::exists(archive), qPrintable(said));
        // lha lists the archive and the file in it opens as a data file.
        if (const QString lha = QStandardPaths::findExecutable("lha"); !lha.isEmpty()) {
            QProcess p;
            p.start(lha, {"l", archive});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitCode(), 0);
            QVERIFY2(p.readAllStandardOutput().contains(care::kArchivedDataName.toUtf8()),
                     "lha does not list the data file");
        }
        QVERIFY(QDir().mkpath(out.filePath("x")));
        QVERIFY(lzh::extract(archive, out.filePath("x"), {care::kArchivedDataName}));
        auto inSet =
            Database::open(QDir(out.filePath("x")).filePath(care::kArchivedDataName), &error);
        QVERIFY2(inSet, qPrintable(error));
        QCOMPARE(names(*inSet), (QStringList{"サーバーの顧客", "もう一社"}));
    }

    // Reading a file: the server's data are kept beside it, then replaced
    // whole; a file whose rows the server refuses replaces nothing.
    void readingAFileKeepsTheServersData() {
        startOffice();
        TestFiles other;
        {
            auto file = other.data();
            QVERIFY(
                file->execute("insert into 顧客マスタ (code, 名称) values (5, 'ファイルの顧客')"));
        }
        QTemporaryDir chosenDir;
        const QString chosen = chosenDir.filePath("from-another-pc.mdb");
        QVERIFY(QFile::copy(other.paths.dataDb, chosen));

        const care::CopyOutcome read = care::readDataFile(chosen, {});
        QVERIFY2(read.result == care::CopyOutcome::Done, qPrintable(read.detail));
        QCOMPARE(names(*core::dataDb()), QStringList{"ファイルの顧客"});
        QCOMPARE(count(*core::dataDb(), "着信履歴"), 0);
        QCOMPARE(QFileInfo(read.kept).absolutePath(), QFileInfo(chosen).absolutePath());
        QString error;
        {
            auto kept = Database::open(read.kept, &error);
            QVERIFY2(kept, qPrintable(error));
            QCOMPARE(names(*kept), (QStringList{"サーバーの顧客", "もう一社"}));
            QCOMPARE(count(*kept, "着信履歴"), 1);
        }

        // A call the server cannot take: nothing of the file arrives.
        {
            auto file = Database::open(chosen, &error);
            QVERIFY(file->execute("insert into 顧客マスタ (code, 名称) values (6, '途中の顧客')"));
            QVERIFY(
                file->executeNative("INSERT INTO 着信履歴 (日付, code) VALUES ('not a date', 6)"));
        }
        const care::CopyOutcome refused = care::readDataFile(chosen, {});
        QCOMPARE(refused.result, care::CopyOutcome::Failed);
        QVERIFY(!refused.detail.isEmpty());
        QCOMPARE(names(*core::dataDb()), QStringList{"ファイルの顧客"});
        QCOMPARE(core::dataDb()->transactionDepth(), 0);
    }

    // The screen asks before a file replaces every desk's data, and says
    // where the data replaced were kept.
    void theScreenAsksFirst() {
        startOffice();
        TestFiles other;
        {
            auto file = other.data();
            QVERIFY(
                file->execute("insert into 顧客マスタ (code, 名称) values (5, 'ファイルの顧客')"));
        }
        QTemporaryDir chosenDir;
        const QString chosen = chosenDir.filePath("RbCtiData2K.mdb");
        QVERIFY(QFile::copy(other.paths.dataDb, chosen));
        care::FrmHosyu screen;
        auto* read = screen.findChild<vx::VxCmdBtn*>("cmdHD読込");
        QVERIFY(read);
        const auto texts = [] {
            QStringList out;
            for (const auto& a : ui::MessageBoxes::asked()) {
                out << a.text;
            }
            return out;
        };

        ui::FileDialogs::script({chosen});
        ui::MessageBoxes::script({false});
        read->DoClick();
        QCOMPARE(texts().size(), 1);
        QVERIFY2(texts()[0].contains("置き換えます"), qPrintable(texts()[0]));
        QCOMPARE(names(*core::dataDb()), (QStringList{"サーバーの顧客", "もう一社"}));
        QCOMPARE(QDir(chosenDir.path()).entryList(QDir::Files), QStringList{"RbCtiData2K.mdb"});

        ui::FileDialogs::script({chosen});
        ui::MessageBoxes::script({true});
        read->DoClick();
        QCOMPARE(texts().size(), 2);
        QCOMPARE(names(*core::dataDb()), QStringList{"ファイルの顧客"});
        const QStringList kept = QDir(chosenDir.path()).entryList({"RbCtiData2K-server-*.mdb"});
        QCOMPARE(kept.size(), 1);
        QVERIFY2(texts()[1].contains(kept.first()), qPrintable(texts()[1]));
    }

    // A set restored into the server: the data directory keeps the
    // server's data as they were; the local files stay untouched.
    void restoringASetIntoTheServer() {
        // A set saved by a desk on the files.
        TestFiles single;
        {
            auto file = single.data();
            QVERIFY(
                file->execute("insert into 顧客マスタ (code, 名称) values (9, 'セットの顧客')"));
        }
        QTemporaryDir setDir;
        QString said;
        QCOMPARE(backup({"save", setDir.path()}, single.paths.dataDir, &said), 0);

        startOffice();
        core::shutDown(); // ctibackup runs as its own program would
        const QStringList localBefore = fileListing(desk_->paths.dataDir);
        QCOMPARE(backup({"restore", setDir.path()}, desk_->paths.dataDir, &said), 0);
        QVERIFY2(said.contains("kept as"), qPrintable(said));
        QString error;
        auto server = desk_->data();
        QCOMPARE(names(*server), QStringList{"セットの顧客"});
        // The local files as they were, and one more: the server's export.
        QStringList added = fileListing(desk_->paths.dataDir);
        for (const QString& l : localBefore) {
            QVERIFY2(added.removeOne(l), qPrintable(l));
        }
        QCOMPARE(added.size(), 1);
        auto kept = Database::open(
            QDir(desk_->paths.dataDir).filePath(added.first().section(' ', 0, 0)), &error);
        QVERIFY2(kept, qPrintable(error));
        QCOMPARE(names(*kept), (QStringList{"サーバーの顧客", "もう一社"}));
    }

    // A server that cannot be reached: one line, and no local file touched
    // (the file-mode restore would set the local data file aside).
    void restoreWithTheServerGone() {
        TestFiles single;
        QTemporaryDir setDir;
        QCOMPARE(backup({"save", setDir.path()}, single.paths.dataDir), 0);
        TestFiles desk;
        QFile conf(QDir(desk.paths.dataDir).filePath(core::office::kConfName));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("server=postgresql://postgres@127.0.0.1:55429/x?connect_timeout=3\n");
        conf.close();
        const QStringList before = fileListing(desk.paths.dataDir);
        QString said, errorLines;
        QCOMPARE(backup({"restore", setDir.path()}, desk.paths.dataDir, &said, &errorLines), 1);
        QVERIFY2(errorLines.contains("not restored") && errorLines.contains("127.0.0.1:55429"),
                 qPrintable(said));
        QVERIFY2(errorLines.trimmed().count(QLatin1Char('\n')) == 0, qPrintable(errorLines));
        QCOMPARE(fileListing(desk.paths.dataDir), before);
    }

    // Another desk holds a row the command must delete: past the wait the
    // whole command is undone, so customers never go while their numbers
    // or calls stay behind.
    void aDeletionHeldUpDeletesNothing() {
        startOffice();
        PGconn* other = PQconnectdb(desk_->server->uri().toUtf8().constData());
        QCOMPARE(PQstatus(other), CONNECTION_OK);
        PQclear(PQexec(other, "BEGIN; SELECT * FROM \"電話番号\" FOR UPDATE"));
        const care::Deleted d = care::deleteAllKokyaku(*core::dataDb());
        PQclear(PQexec(other, "ROLLBACK"));
        PQfinish(other);
        QVERIFY(!d.ok);
        QVERIFY(!d.error.isEmpty());
        QCOMPARE(count(*core::dataDb(), "着信履歴"), 1);
        QCOMPARE(count(*core::dataDb(), "顧客マスタ"), 2);
        QCOMPARE(count(*core::dataDb(), "電話番号"), 1);
        // Unhindered, it deletes all three.
        QVERIFY(care::deleteAllKokyaku(*core::dataDb()).ok);
        QCOMPARE(count(*core::dataDb(), "顧客マスタ") + count(*core::dataDb(), "電話番号") +
                     count(*core::dataDb(), "着信履歴"),
                 0);
    }
};

QTEST_MAIN(TestOfficeCare)
#include "tst_officecare.moc"
