/*
 * Checks the backup set's file handling and drive detection against fixtures built in temporary
 * folders: cutting an archive into numbered pieces, the control file that records the disk count,
 * erasing only the set's files, and finding the configured or removable drive. Drive tests feed
 * hand-written drives.conf, fstab, mounts and sysfs-like trees, so no real device is needed. The
 * one test that swaps the device lookup hook restores it before comparing.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include "care/backup/backupset.h"
#include "care/backup/floppydrive.h"

namespace {

// QVERIFY here only leaves this helper on failure; the failure is still recorded against the
// running test.
void writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), data.size());
}

// A file that cannot be opened reads as empty, so a missing piece shows up as a size mismatch
// instead of an error.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestBackupSet : public QObject {
    Q_OBJECT
private slots:
    // Rows sit on either side of 1440000-byte multiples; for example, 3000000 = 2 × 1440000 +
    // 120000 gives three disks with a last piece of 120000.
    void pieces_data() {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<int>("disks");
        QTest::addColumn<qint64>("lastPiece");
        QTest::newRow("one byte") << qint64(1) << 1 << qint64(1);
        QTest::newRow("exactly one disk") << qint64(1440000) << 1 << qint64(1440000);
        QTest::newRow("one byte more") << qint64(1440001) << 2 << qint64(1);
        QTest::newRow("exactly two disks") << qint64(2880000) << 2 << qint64(1440000);
        QTest::newRow("three disks") << qint64(3000000) << 3 << qint64(120000);
    }
    // Joining the pieces whole, in number order, gives the archive back.
    void pieces() {
        QFETCH(qint64, size);
        QFETCH(int, disks);
        QFETCH(qint64, lastPiece);
        QCOMPARE(care::diskCount(size), disks);
        QTemporaryDir dir;
        // The byte pattern changes along the archive, so a piece that is swapped, shifted or
        // duplicated changes the joined bytes.
        QByteArray archive(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i) {
            archive[i] = char((i * 7919) >> 3);
        }
        writeFile(dir.filePath("ctidata.lzh"), archive);
        const auto names = care::cutPieces(dir.filePath("ctidata.lzh"), dir.path());
        QVERIFY(names);
        QCOMPARE(names->size(), disks);
        QByteArray joined;
        for (int k = 1; k <= disks; ++k) {
            // Names come back in disk order and match pieceName numbered from 1.
            QCOMPARE(names->at(k - 1), care::pieceName(k));
            const QByteArray piece = readFile(dir.filePath(care::pieceName(k)));
            // Every piece but the last holds exactly kPieceSize bytes.
            QCOMPARE(qint64(piece.size()), k < disks ? care::kPieceSize : lastPiece);
            joined += piece;
        }
        QCOMPARE(joined, archive);
    }

    void controlFile_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("disks"); // 0: no count
        QTest::newRow("as written") << care::controlText(2) << 2;
        QTest::newRow("two digits") << care::controlText(12) << 12;
        QTest::newRow("blanks and a line end") << QByteArray("CtiFddNum =  3 \r\n") << 3;
        QTest::newRow("prefix only") << QByteArray("CtiFddNum = ") << 0;
        QTest::newRow("no number") << QByteArray("CtiFddNum = x") << 0;
        // A count placed after the first 100 bytes is not read.
        QTest::newRow("count beyond 100 bytes") << QByteArray(100, ' ') + "4" << 0;
    }
    void controlFile() {
        QFETCH(QByteArray, text);
        QFETCH(int, disks);
        // The exact written form is pinned down regardless of the row.
        QCOMPARE(care::controlText(2), QByteArray("CtiFddNum = 2"));
        QTemporaryDir dir;
        writeFile(dir.filePath("Ctictl"), text);
        const auto n = care::readControlFile(dir.filePath("Ctictl"));
        // An absent count becomes 0 to match the rows' convention.
        QCOMPARE(n.value_or(0), disks);
    }

    // On a stick or a share the root holds the user's own files: only the
    // backup set's files go.
    void eraseTakesOnlyTheSet() {
        // Only exact set names count, matched without regard to case. Pieces need exactly three
        // digits, so cti_d01 and cti_d1000 stay; look-alikes with extra suffixes stay too.
        QTemporaryDir dir;
        for (const char* n : {"Ctictl", "CTIDATA.LZH", "cti_d001", "CTI_D002", "cti_d1000",
                              "cti_d01", "photo.jpg", "ctidata.lzh.txt", "Ctictl.bak"}) {
            writeFile(dir.filePath(n), "x");
        }
        QVERIFY(care::eraseBackupSet(dir.path()));
        QStringList left = QDir(dir.path()).entryList(QDir::Files);
        left.sort();
        QCOMPARE(left, (QStringList{"Ctictl.bak", "cti_d01", "cti_d1000", "ctidata.lzh.txt",
                                    "photo.jpg"}));
        // Lookup ignores case and returns the name as it is stored on disk, or empty when nothing
        // matches.
        QCOMPARE(care::findFile(dir.path(), "PHOTO.JPG"), dir.filePath("photo.jpg"));
        QVERIFY(care::findFile(dir.path(), "ctictl").isEmpty());
    }

    void driveA() {
        QTemporaryDir data;
        QTemporaryDir floppy;
        // Without drives.conf no floppy root is configured.
        QVERIFY(care::configuredFloppyRoot(data.path()).isEmpty());
        // Comment lines and other drive letters are skipped, blanks around '=' are allowed, and
        // the trailing slash is dropped from the result.
        writeFile(data.filePath("drives.conf"),
                  "# the USB floppy\nB=/nowhere\nA = " + floppy.path().toUtf8() + "/\n");
        QCOMPARE(care::configuredFloppyRoot(data.path()), floppy.path());
        QVERIFY(care::GoodDrive(floppy.path()));
        QVERIFY(care::WriteTest(floppy.path()));
        // The write probe removes its file, hidden ones included.
        QVERIFY(QDir(floppy.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(!care::GoodDrive(floppy.filePath("missing")));
        // An empty path is never a good drive.
        QVERIFY(!care::GoodDrive(QString()));
        QVERIFY(!care::WriteTest(floppy.filePath("missing")));
    }

    // A configured drive A counts only while something is mounted on it
    // (another device than the folder above it): an empty local folder is
    // no disk.
    void configuredDriveMustBeAMountPoint_data() {
        QTest::addColumn<QString>("configured"); // "floppy": the test's folder
        QTest::addColumn<bool>("ownDevice");
        QTest::addColumn<bool>("found");
        QTest::newRow("mounted") << "floppy" << true << true;
        QTest::newRow("plain local folder") << "floppy" << false << false;
        QTest::newRow("missing folder") << "floppy/missing" << true << false;
        QTest::newRow("the root folder") << "/" << true << false;
    }
    void configuredDriveMustBeAMountPoint() {
        QFETCH(QString, configured);
        QFETCH(bool, ownDevice);
        QFETCH(bool, found);
        QTemporaryDir data;
        QTemporaryDir floppy;
        // A leading "floppy" is replaced by the temporary folder, keeping the rest, e.g.
        // "floppy/missing" becomes "<tmp>/missing".
        const QString folder =
            configured.startsWith("floppy") ? floppy.path() + configured.mid(6) : configured;
        writeFile(data.filePath("drives.conf"), "A=" + folder.toUtf8() + "\n");
        // The fake compares canonical paths, since the temporary folder's path may pass through a
        // link.
        const QString canonical = QFileInfo(floppy.path()).canonicalFilePath();
        // deviceOf returns a replaceable hook; the saved one is put back before any comparison can
        // leave the test early.
        auto saved = care::deviceOf();
        QStringList looked;
        care::deviceOf() = [&](const QString& path) -> std::optional<quint64> {
            looked << path;
            // The folder gets device 2 only when ownDevice is set, so it differs from its parent
            // (device 1) only in that case.
            return path == canonical && ownDevice ? 2 : 1;
        };
        const QString root = care::floppyRoot(data.path());
        care::deviceOf() = saved;
        QCOMPARE(root, found ? folder : QString());
        if (configured == "floppy") {
            // The folder and the one above it were compared.
            QCOMPARE(looked, (QStringList{canonical, QFileInfo(canonical).absolutePath()}));
        }
        // The real check: a temporary folder lies on the disk of the folder above it.
        QVERIFY(!care::isMountPoint(floppy.path()));
    }

    // A mount folder left behind by an unplugged medium is no disk.
    void unpluggedMedium_data() {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QByteArray>("mounts");
        QTest::addColumn<bool>("mounted");
        // Both tables use the mounts format: device, mount folder, type, options, two numbers.
        const QByteArray plugged = "/dev/sda1 / ext4 rw 0 0\n/dev/sdb /media/floppy vfat rw 0 0\n";
        const QByteArray unplugged = "/dev/sda1 / ext4 rw 0 0\n";
        QTest::newRow("mount point, medium in") << "/media/floppy" << plugged << true;
        QTest::newRow("mount point, medium out") << "/media/floppy" << unplugged << false;
        QTest::newRow("folder on it, medium out") << "/media/floppy/backup/" << unplugged << false;
        // fstab writes the blank as \040; it must match the decoded name.
        QTest::newRow("blank in the name, medium out") << "/mnt/office share" << unplugged << false;
        // A folder that only shares a prefix with an fstab entry is not taken as that entry, so it
        // counts as mounted.
        QTest::newRow("a name that merely starts alike") << "/media/floppy2" << unplugged << true;
        // Folders no fstab line names are taken as mounted.
        QTest::newRow("a folder no table names") << "/home/office/backup" << unplugged << true;
    }
    void unpluggedMedium() {
        QFETCH(QString, root);
        QFETCH(QByteArray, mounts);
        QFETCH(bool, mounted);
        QTemporaryDir tables;
        // The swap line with "none" and the comment line must not match any root.
        writeFile(tables.filePath("fstab"),
                  "# static file system information\n"
                  "UUID=1234 / ext4 defaults 0 1\n"
                  "UUID=5678 none swap sw 0 0\n"
                  "/dev/sdb /media/floppy auto noauto,user 0 0\n"
                  "//server/share /mnt/office\\040share cifs noauto 0 0\n");
        writeFile(tables.filePath("mounts"), mounts);
        QCOMPARE(care::mediumMounted(root, tables.filePath("fstab"), tables.filePath("mounts")),
                 mounted);
    }

    // A folder that cannot be written: the probe fails and leaves nothing.
    void writeProtected() {
        // Root ignores folder permissions, so the probe would succeed.
        if (geteuid() == 0) {
            QSKIP("root writes into read-only folders");
        }
        QTemporaryDir floppy;
        // The folder still exists, so it is a good drive, but without write permission the probe
        // must fail.
        QFile::setPermissions(floppy.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QVERIFY(care::GoodDrive(floppy.path()));
        QVERIFY(!care::WriteTest(floppy.path()));
        // Write permission is restored before the temporary folder is removed at scope end.
        QFile::setPermissions(floppy.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                 QFileDevice::ExeOwner);
    }

    void removableMedium() {
        QTemporaryDir sys;
        // The fake sysfs tree links each partition name to a folder inside its disk's folder; the
        // disk's "removable" file holds 1 or 0.
        QDir(sys.path()).mkpath("sda/sda1");
        QDir(sys.path()).mkpath("sdb/sdb1");
        writeFile(sys.filePath("sda/removable"), "0\n");
        writeFile(sys.filePath("sdb/removable"), "1\n");
        QVERIFY(QFile::link(sys.filePath("sda/sda1"), sys.filePath("sda1")));
        QVERIFY(QFile::link(sys.filePath("sdb/sdb1"), sys.filePath("sdb1")));
        writeFile(sys.filePath("mounts"), "proc /proc proc rw 0 0\n"
                                          "/dev/sda1 / ext4 rw 0 0\n"
                                          "/dev/sdb1 /media/office/USB\\040STICK vfat rw 0 0\n");
        // Only sdb1 lies on a removable disk; the proc line is skipped and \040 is decoded to a
        // blank.
        QCOMPARE(care::firstRemovableMount(sys.filePath("mounts"), sys.path()),
                 QStringLiteral("/media/office/USB STICK"));
        // With only the fixed disk mounted, nothing is found.
        writeFile(sys.filePath("mounts"), "/dev/sda1 / ext4 rw 0 0\n");
        QVERIFY(care::firstRemovableMount(sys.filePath("mounts"), sys.path()).isEmpty());
    }
};

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestBackupSet)
#include "tst_backupset.moc"
