/*
 * Tests how settings come out of the data file's settings row and how start-up finds, prepares and
 * opens its files. Most settings cases go through loadAfter: fresh test files, an emptied settings
 * table, the initial row createNewTable inserts, one SQL change, then loadSettings onto a Settings
 * value supplied by the caller. Each case therefore shows which fields the row overrides and which
 * keep the value held before. The start-up cases build folders under temporary directories, set or
 * unset XDG variables around Paths::resolve, and exercise prepareDataDir and startUp; after
 * shutDown both database accessors return null again.
 */
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"

using core::Settings;

class TestSettings : public QObject {
    Q_OBJECT

    // A settings row set up by the start-up upgrade, then changed by sql.
    Settings loadAfter(const QString& sql, const QVariantList& params = {}, Settings before = {}) {
        TestFiles files;
        auto data = files.data();
        auto work = files.work();
        // a row as the upgrade makes it
        if (core::db::Status st = data->execute("delete * from 自社情報"); !st) {
            // Each case depends on the emptied table, so a failed delete ends the run.
            qFatal("%s", qPrintable(st.message()));
        }
        // Once the table is empty, createNewTable inserts its initial row, the row every case
        // starts from.
        core::createNewTable(*data, *work);
        // An empty sql applies no change; a failing one only warns, and the case then fails in its
        // comparisons.
        if (!sql.isEmpty() && !data->execute(sql, params)) {
            qWarning("%s", qPrintable(data->lastError()));
        }
        // loadSettings fills before in place, taking the third argument as the default sound path;
        // before is this function's own copy, so the caller's value is untouched.
        core::loadSettings(*data, before, "/default/chime.wav");
        return before;
    }

private slots:
    // The initial row leaves 年号 and NAdapter Null, so they come back as held before; TA and the
    // serial values come from the row, and the Null text fields keep the empty values of a
    // default-constructed Settings.
    void freshRow() {
        Settings before;
        before.年号 = "和暦";
        before.NAdapter = "前の値";
        const Settings s = loadAfter({}, {}, before);
        QCOMPARE(s.年号, "和暦"); // Null keeps the previous value
        QVERIFY(s.着信認識 && s.担当登録 && s.敬称登録 && s.用件1登録 && s.用件2登録 &&
                s.電話名称登録);
        QVERIFY(s.着信サウンド);
        QCOMPARE(s.着信サウンドパス, "/default/chime.wav");
        QCOMPARE(s.履歴自動削除, "");
        QCOMPARE(s.着信読込, "");
        QCOMPARE(s.TA, "アロハPC1");
        QCOMPARE(s.NAdapter, "前の値"); // no adapter stored yet
        QCOMPARE(s.パリティ, "偶数");
        QCOMPARE(s.データビット, qint16(7));
        QCOMPARE(s.ボーレート, qint32(9600));
        QCOMPARE(s.ポート番号, qint16(1));
        QCOMPARE(s.ストップビット, qint16(1));
        QCOMPARE(s.受信モード, qint16(1));
    }

    // With no settings row at all, loadSettings gives 年号, NAdapter and パリティ defaults of its own
    // that differ from the initial row's: parity 'e' rather than 偶数, and NAdapter the name the
    // initial row stores in TA. TA itself keeps the value held before.
    void noRowAtAll() {
        Settings before;
        before.TA = "前のTA";
        const Settings s = loadAfter("delete * from 自社情報", {}, before);
        QCOMPARE(s.年号, "西暦");
        QCOMPARE(s.NAdapter, "アロハPC1");
        QCOMPARE(s.TA, "前のTA");
        QCOMPARE(s.パリティ, "e");
        QCOMPARE(s.ボーレート, qint32(9600));
        QCOMPARE(s.データビット, qint16(7));
        QVERIFY(s.着信認識 && s.着信サウンド);
        QCOMPARE(s.着信サウンドパス, "/default/chime.wav");
    }

    // Only 2 and 3 survive loading; 0, 1, 4 and Null all load as 1. Unlike the text fields, a Null
    // here does not keep the value held before.
    void receptionMode_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("loaded");
        QTest::newRow("0") << QVariant(0) << 1;
        QTest::newRow("1") << QVariant(1) << 1;
        QTest::newRow("2") << QVariant(2) << 2;
        QTest::newRow("3") << QVariant(3) << 3;
        QTest::newRow("4") << QVariant(4) << 1;
        QTest::newRow("null") << QVariant() << 1;
    }
    void receptionMode() {
        QFETCH(QVariant, stored);
        QFETCH(int, loaded);
        Settings before;
        // Holding 3 beforehand shows that the 1 for the Null and out-of-range rows comes from the
        // loader, not from memory.
        before.受信モード = 3;
        QCOMPARE(int(loadAfter("update 自社情報 set 受信モード = ?", {stored}, before).受信モード),
                 loaded);
    }

    // Null, empty, or the bare default sound name with no folder all load as the default path
    // handed to loadSettings; the same name inside a folder counts as the user's own file and is
    // kept.
    void soundPath_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("null") << QVariant() << "/default/chime.wav";
        QTest::newRow("empty") << QVariant("") << "/default/chime.wav";
        QTest::newRow("default name")
            << QVariant("The Microsoft Sound.wav") << "/default/chime.wav";
        QTest::newRow("own file") << QVariant("/home/desk/ring.wav") << "/home/desk/ring.wav";
        QTest::newRow("a file named like it elsewhere")
            << QVariant("/x/The Microsoft Sound.wav") << "/x/The Microsoft Sound.wav";
    }
    void soundPath() {
        QFETCH(QVariant, stored);
        QFETCH(QString, loaded);
        // A default-constructed Settings is used, so only the row and the default path decide the
        // result.
        QCOMPARE(loadAfter("update 自社情報 set 着信サウンドパス = ?", {stored}).着信サウンドパス,
                 loaded);
    }

    // Non-Null stored values replace the previous ones, booleans included; TA set Null keeps the
    // empty value of a default-constructed Settings.
    void storedValuesWin() {
        const Settings s = loadAfter(
            "update 自社情報 set 年号 = '西暦', 着信認識 = False, 着信サウンド = False, 着信読込 = "
            "'３日以内分', "
            "NAdapter = 'ナンバーディスプレイアダプタ３０', ボーレート = 19200, パリティ = '奇数', "
            "ポート番号 = 3, TA = null");
        QCOMPARE(s.年号, "西暦");
        QVERIFY(!s.着信認識);
        QVERIFY(!s.着信サウンド);
        QCOMPARE(s.着信読込, "３日以内分");
        QCOMPARE(s.NAdapter, "ナンバーディスプレイアダプタ３０");
        QCOMPARE(s.ボーレート, qint32(19200));
        QCOMPARE(s.パリティ, "奇数");
        QCOMPARE(s.ポート番号, qint16(3));
        QCOMPARE(s.TA, ""); // Null keeps the previous (empty) value
    }

    void numbersStoredAsTextAndBadValues() {
        // Old files keep serial values as text; a value that is no number, or
        // a field that is missing, leaves the value in memory as it was.
        if (onServerEngine()) {
            // On the server engine the table's columns are typed, so numbers stored as text cannot
            // arise there.
            QSKIP("text-stored numbers are a trait of old files; the server's columns are typed");
        }
        TestFiles files;
        {
            // Removed first so scratchDb builds a new file at the same path with only four text
            // columns; the inner scope closes it before files.data() opens that path.
            QFile::remove(files.paths.dataDb);
            auto db = scratchDb(
                files.paths.dataDb,
                {"CREATE TABLE 自社情報 (データビット VARCHAR(5), ボーレート VARCHAR(10), "
                 "ポート番号 VARCHAR(5), 着信認識 VARCHAR(5))",
                 "INSERT INTO 自社情報 VALUES ('8', 'fast', '70000', 'False')"});
        }
        auto data = files.data();
        // Known values before loading tell kept fields from loaded ones: '8' parses to 8, 'fast'
        // is no number so 4800 stays, 70000 is above qint16's 32767 so 2 stays, ストップビット and TA
        // have no column so keep their values, and the text 'False' reads as false.
        Settings s;
        s.ボーレート = 4800;
        s.ポート番号 = 2;
        s.ストップビット = 2;
        s.TA = "kept";
        core::loadSettings(*data, s, "/d.wav");
        QCOMPARE(s.データビット, qint16(8));
        QCOMPARE(s.ボーレート, qint32(4800));
        QCOMPARE(s.ポート番号, qint16(2)); // 70000 does not fit
        QCOMPARE(s.ストップビット, qint16(2));
        QCOMPARE(s.TA, "kept");
        QVERIFY(!s.着信認識);
    }

    // ------------------------------------------------------------ start-up

    void paths() {
        // resolve takes the program folder and a home folder; with no marker file in home, every
        // data file lies in data/ under the program folder.
        QTemporaryDir home;
        const core::Paths normal = core::Paths::resolve("/opt/desk/bin", home.path());
        QCOMPARE(normal.dataDir, "/opt/desk/bin/data/");
        QCOMPARE(normal.dataDb, "/opt/desk/bin/data/RbCtiData2K.mdb");
        QCOMPARE(normal.workDb, "/opt/desk/bin/data/RbctiWork2K.mdb");
        QCOMPARE(normal.postalDb, "/opt/desk/bin/data/yubin2000.mdb");
        // dataFile matches a name whatever its case and returns the stored spelling, so both
        // variants give dataDb.
        QCOMPARE(normal.dataFile("RbctiData2K.mdb"), normal.dataDb);
        QCOMPARE(normal.dataFile("RbCtidata2K.mdb"), normal.dataDb);
        QCOMPARE(normal.defaultSoundPath(), "/opt/desk/bin/data/chime.wav");
        QVERIFY(!normal.development);

        // An empty marker file in home is enough for resolve to switch to the development layout,
        // with the postal file in a folder of its own.
        QFile marker(home.filePath("Kivdevelop.txt"));
        QVERIFY(marker.open(QIODevice::WriteOnly));
        marker.close();
        const core::Paths dev = core::Paths::resolve("/opt/desk/bin", home.path());
        QVERIFY(dev.development);
        QCOMPARE(dev.dataDir, home.path() + "/develop/rb/rbcti/data/");
        QCOMPARE(dev.dataDb, home.path() + "/develop/rb/rbcti/data/RbCtiData2K.mdb");
        QCOMPARE(dev.workDb, home.path() + "/develop/rb/rbcti/data/RbctiWork2K.mdb");
        QCOMPARE(dev.postalDb, home.path() + "/develop/rb/yubin/yubin2000.mdb");
    }

    // A packaged install: the program in <root>/lib/<package>/ beside the
    // shipped files in <root>/share/<package>/; the data in the folder the
    // config file names, else under the XDG data home.
    void packagedPaths_data() {
        QTest::addColumn<QString>("programAt"); // under ROOT
        QTest::addColumn<QString>("shippedAt"); // under ROOT; empty: none
        QTest::addColumn<QString>("conf");      // ~/.config/<package>/<package>.conf; empty: none
        QTest::addColumn<QString>("xdgData");   // XDG_DATA_HOME; empty: unset
        QTest::addColumn<QString>("dataDir");   // ROOT, HOME and TMP stand for the folders
        QTest::addColumn<bool>("packaged");
        // The DESK_PACKAGE_ macros are string literals, so they join the neighbouring literals at
        // compile time.
        const QString lib = "usr/" DESK_PACKAGE_LIBDIR;
        const QString share = "usr/" DESK_PACKAGE_SHAREDIR;
        const QString fresh = "HOME/.local/share/" DESK_PACKAGE_NAME "/";
        QTest::newRow("fresh home") << lib << share << ""
                                    << "" << fresh << true;
        QTest::newRow("XDG_DATA_HOME") << lib << share << ""
                                       << "TMP/xdg"
                                       << "TMP/xdg/" DESK_PACKAGE_NAME "/" << true;
        // A relative XDG_DATA_HOME is passed over and the default under home is used.
        QTest::newRow("relative XDG_DATA_HOME is ignored") << lib << share << ""
                                                           << "xdg" << fresh << true;
        // Blanks around the key, the = and the value are dropped; comment lines and other keys are
        // skipped.
        QTest::newRow("config names the folder")
            << lib << share << "# the office's share\n  data = /srv/desk/data  \nbackup=/mnt/b\n"
            << ""
            << "/srv/desk/data/" << true;
        QTest::newRow("config folder under home") << lib << share << "data=~/desk\n"
                                                  << ""
                                                  << "HOME/desk/" << true;
        // A commented-out data= counts for nothing, so the default folder applies.
        QTest::newRow("config without data=") << lib << share << "backup=/mnt/b\n#data=/x\n"
                                              << "" << fresh << true;
        // Without the shipped data file the install is a folder install: data under the program
        // folder and pristineDir empty.
        QTest::newRow("no shipped files: folder install") << lib << ""
                                                          << ""
                                                          << ""
                                                          << "ROOT/" + lib + "/data/" << false;
        // The shipped folder here is not where resolve looks relative to this program folder, so
        // it is again a folder install and the config's data= is not used.
        QTest::newRow("shipped files beside another folder")
            << "opt/" DESK_PACKAGE_NAME << "" DESK_PACKAGE_SHAREDIR << "data=/srv/x\n"
            << ""
            << "ROOT/opt/" DESK_PACKAGE_NAME "/data/" << false;
    }
    void packagedPaths() {
        QFETCH(QString, programAt);
        QFETCH(QString, shippedAt);
        QFETCH(QString, conf);
        QFETCH(QString, xdgData);
        QFETCH(QString, dataDir);
        QFETCH(bool, packaged);
        QTemporaryDir tmp;
        // Both root and home sit inside tmp, so the ROOT, HOME and TMP placeholders all become
        // paths inside it.
        const QString root = tmp.filePath("root"), home = tmp.filePath("home");
        QVERIFY(QDir().mkpath(root + "/" + programAt) && QDir().mkpath(home));
        if (!shippedAt.isEmpty()) {
            QVERIFY(QDir().mkpath(root + "/" + shippedAt));
            // An empty data file is enough: the rows only need it present in the shipped folder.
            QFile shipped(root + "/" + shippedAt + "/RbCtiData2K.mdb");
            QVERIFY(shipped.open(QIODevice::WriteOnly));
        }
        const QString confPath = home + "/.config/" DESK_PACKAGE_NAME "/" DESK_PACKAGE_NAME ".conf";
        if (!conf.isEmpty()) {
            QVERIFY(QDir().mkpath(QFileInfo(confPath).path()));
            QFile f(confPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(conf.toUtf8());
        }
        // XDG_CONFIG_HOME is unset so the config file is looked for under home/.config, where
        // confPath puts it.
        qunsetenv("XDG_CONFIG_HOME");
        if (xdgData.isEmpty()) {
            qunsetenv("XDG_DATA_HOME");
        } else {
            qputenv("XDG_DATA_HOME", QString(xdgData).replace("TMP", tmp.path()).toUtf8());
        }
        const core::Paths p = core::Paths::resolve(root + "/" + programAt, home);
        // Unset straight after resolve so this row's value reaches no later row or slot.
        qunsetenv("XDG_DATA_HOME");
        dataDir.replace("ROOT", root).replace("HOME", home).replace("TMP", tmp.path());
        QCOMPARE(p.dataDir, dataDir);
        QCOMPARE(p.dataDb, dataDir + "RbCtiData2K.mdb");
        QCOMPARE(p.postalDb, dataDir + "yubin2000.mdb");
        QCOMPARE(p.pristineDir, packaged ? root + "/" + shippedAt + "/" : QString());
        // The expected configFile is derived from the row: set only for a packaged install whose
        // config has a line starting, after blanks, with data.
        QCOMPARE(p.configFile, packaged && conf.contains(QRegularExpression(
                                               "^\\s*data", QRegularExpression::MultilineOption))
                                   ? confPath
                                   : QString());
        QVERIFY(!p.development);
    }

    // The first start makes the data directory from the shipped files; later
    // starts put back only what is missing and never replace a file.
    void prepareDataDir() {
        QTemporaryDir tmp;
        const QString pristine = tmp.filePath("share/");
        QVERIFY(QDir().mkpath(pristine));
        // Each shipped file contains its own name, so the reads below show where a file came from.
        for (const char* name : {"RbCtiData2K.mdb", "chime.wav"}) {
            QFile f(pristine + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("shipped ") + name);
        }
        // forDataDir leaves pristineDir empty, so this first call has nothing to copy and makes no
        // folder.
        core::Paths p = core::Paths::forDataDir(tmp.filePath("home/.local/share/desk"));
        QString error;
        QVERIFY2(core::prepareDataDir(p, &error),
                 qPrintable(error)); // a folder install: nothing to do
        QVERIFY(!QFileInfo::exists(p.dataDir));

        p.pristineDir = pristine;
        // With a shipped folder set, the data folder is made and both files are copied in.
        QVERIFY2(core::prepareDataDir(p, &error), qPrintable(error));
        const auto read = [&](const QString& name) {
            QFile f(p.dataDir + name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
        };
        QCOMPARE(read("RbCtiData2K.mdb"), "shipped RbCtiData2K.mdb");
        QCOMPARE(read("chime.wav"), "shipped chime.wav");
        QVERIFY(QFileInfo(p.dataDb).isWritable());
        // Hidden files are counted too, so a temporary file left from the copy would make this
        // more than two.
        QCOMPARE(QDir(p.dataDir).entryList(QDir::Files | QDir::Hidden).size(),
                 2); // no scratch file left

        {
            QFile data(p.dataDb);
            QVERIFY(data.open(QIODevice::WriteOnly));
            data.write("the office's customers");
        }
        // The user's data file is changed and chime.wav removed: the next call must put back only
        // chime.wav and leave the data file as it is.
        QVERIFY(QFile::remove(p.dataDir + "chime.wav"));
        QVERIFY2(core::prepareDataDir(p, &error), qPrintable(error));
        QCOMPARE(read("RbCtiData2K.mdb"), "the office's customers");
        QCOMPARE(read("chime.wav"), "shipped chime.wav");

        // A folder the config file names must be there: an unmounted share
        // does not become a fresh, empty data directory.
        core::Paths named = core::Paths::forDataDir(tmp.filePath("share-not-mounted"));
        named.pristineDir = pristine;
        named.configFile = tmp.filePath("desk.conf");
        // With configFile set, a missing data folder fails, the error naming both the folder and
        // the config file, and nothing is created.
        QVERIFY(!core::prepareDataDir(named, &error));
        QVERIFY2(error.contains("share-not-mounted") && error.contains("desk.conf"),
                 qPrintable(error));
        QVERIFY(!QFileInfo::exists(named.dataDir));
    }

    void startUpOpensUpgradesAndLoads() {
        TestFiles files;
        QString error;
        // startUp opens both files, leaves the data file at the current schema and loads the
        // settings; shutDown then closes both, so the accessors return null again.
        QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
        QVERIFY(core::dataDb() && core::workDb());
        QCOMPARE(core::settings().TA, "アロハPC1");
        QVERIFY(core::isCurrentSchema(*core::dataDb()));
        core::shutDown();
        QVERIFY(!core::dataDb() && !core::workDb());
    }

    void startUpFailsOnAMissingFile_data() {
        QTest::addColumn<QString>("missing");
        QTest::newRow("work") << core::kWorkDbName;
        QTest::newRow("data") << core::kDataDbName;
    }
    void startUpFailsOnAMissingFile() {
        QFETCH(QString, missing);
        TestFiles files;
        // The file is gone afterwards, as the last check shows; the error must contain the
        // returned name on the server engine, else the plain file name.
        const QString named = files.cutOff(files.paths.dataDir + missing);
        QString error;
        QVERIFY(!core::startUp(files.paths, &error));
        QVERIFY2(error.contains(files.server ? named : missing), qPrintable(error));
        // A failed start leaves neither database open and does not create the missing file.
        QVERIFY(!core::dataDb() && !core::workDb());
        QVERIFY(!QFileInfo::exists(files.paths.dataDir + missing));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
