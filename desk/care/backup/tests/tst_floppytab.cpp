#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

#include "care/backup/floppydrive.h"
#include "care/frmhosyu.h"
#include "controls/button/vxcmdbtn.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "ui/showmsg.h"

// The maintenance screen's floppy rows, with drive A a folder named in
// drives.conf that counts once a disk is mounted on it: a backup from the
// button and its restore.
class TestFloppyTab : public QObject {
    Q_OBJECT
private slots:
    void backupAndRestoreFromTheTab() {
        TestFiles files;
        QTemporaryDir floppy;
        {
            QFile conf(files.paths.dataDir + "drives.conf");
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write("A=" + floppy.path().toUtf8() + "\n");
        }
        QString error;
        QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
        // The folder is a plain local folder until the disk is mounted on it,
        // which happens while the first "no disk" box is open.
        const QString canonical = QFileInfo(floppy.path()).canonicalFilePath();
        int looks = 0;
        auto saved = care::deviceOf();
        care::deviceOf() = [&](const QString& path) -> std::optional<quint64> {
            return path == canonical && looks++ > 0 ? 2 : 1;
        };
        {
            care::FrmHosyu screen;
            auto* save = screen.findChild<vx::VxCmdBtn*>("cmdFD書込");
            auto* read = screen.findChild<vx::VxCmdBtn*>("cmdFD読込");
            QVERIFY(save && read && save->isEnabled() && read->isEnabled());
            ui::MessageBoxes::script({true, true, true, true});
            save->DoClick();
            QStringList asked;
            for (const auto& a : ui::MessageBoxes::asked()) {
                asked << a.text;
            }
            QCOMPARE(asked.count("フロッピーディスクがセットされていません。確認してください。"),
                     1);
            QCOMPARE(asked.last(), "保存が終了しました。");
            QVERIFY(QFile::exists(floppy.filePath("Ctictl")));
            QVERIFY(QFile::exists(floppy.filePath("ctidata.lzh")));
            QVERIFY(screen.findChild<QLabel*>("FddMsg")->isHidden());

            QVERIFY(core::dataDb()->execute("delete * from 通信マスタ"));
            ui::MessageBoxes::script({true, true, true});
            read->DoClick();
            QVERIFY(core::dataDb());
            QVERIFY(core::dataDb()->scalar("select count(*) from 通信マスタ").toInt() > 0);
        }
        care::deviceOf() = saved;
        ui::MessageBoxes::unscript();
        core::shutDown();
    }
};

QTEST_MAIN(TestFloppyTab)
#include "tst_floppytab.moc"
