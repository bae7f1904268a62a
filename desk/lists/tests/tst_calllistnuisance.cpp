// The call list paints the calls of flagged callers in red, whichever way
// the log holds a withheld caller's number, and follows flags set meanwhile.

#include <QApplication>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include "calldesk/nuisanceview.h"
#include "callerid/nuisance.h"
#include "core/pagedtablemodel.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"
#include "lists/calllistnuisance.h"
#include "lists/frmtyakusinlist.h"
#include "ui/showmsg.h"

// Builds a data file with five calls and flags two numbers directly in it. It then checks which
// rows the list's delegate marks red, that a flag added behind the list's back appears after a
// re-read, and that unflagging from the row menu clears the colour straight away.
class TestCallListNuisance : public QObject {
    Q_OBJECT
private slots:
    void flaggedCallersRowsAreRed() {
        TestFiles files;
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            // code is both the call's key and a day offset, so calls 1 to 5 fall on 11 to 15 March
            // 2001, before the pinned today of 31 March.
            int code = 1;
            // code stands for the call; the number as the log holds it.
            for (const char* n : {"0311112222", "非通知", "999999", "0399990000", "公衆電話"}) {
                QVERIFY(data->execute(
                    "insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values (?, ?, "
                    "'名称未登録', ?, True)",
                    {QDateTime(QDate(2001, 3, 10 + code), QTime(10, 0)), code,
                     QString::fromUtf8(n)}));
                ++code;
            }
            QVERIFY(
                data->execute("insert into 迷惑電話 (電話番号, メモ) values ('0311112222', 'a')"));
            QVERIFY(data->execute("insert into 迷惑電話 (電話番号, メモ) values ('999999', 'b')"));
        }
        QString error;
        QVERIFY2(core::startUp(files.paths, &error), qPrintable(error));
        ui::MessageBoxes::script();
        // Pins the list's idea of today so the 2001 calls fall within whatever period the list
        // reads; the real date is restored before shutdown.
        desk::FrmTyakusinList::today() = [] { return QDate(2001, 3, 31); };
        {
            desk::FrmTyakusinList list;
            auto* grid = list.findChild<QTableView*>("Grid明細");
            QVERIFY(grid);
            QCOMPARE(grid->contextMenuPolicy(), Qt::CustomContextMenu);
            // redCodes reads the delegate's style option for column 5 of each row rather than
            // painted pixels, and sorts the codes so the list's row order does not matter.
            auto redCodes = [&] {
                auto* d = static_cast<desk::NuisanceRowDelegate*>(grid->itemDelegate());
                QList<int> out;
                for (int row = 0; row < list.listModel()->rowCount(); ++row) {
                    QStyleOptionViewItem o;
                    d->initStyleOption(&o, list.listModel()->index(row, 5));
                    if (o.backgroundBrush.color() == desk::kNuisanceRed) {
                        out << list.listModel()->value(row, "code").toInt();
                    }
                }
                std::sort(out.begin(), out.end());
                return out;
            };
            list.Read着信履歴();
            QCOMPARE(list.listModel()->rowCount(), 5);
            QCOMPARE(redCodes(), (QList<int>{1, 2, 3}));
            // Another desk flags the public telephone; the next read shows it.
            QVERIFY(core::dataDb()->execute(
                "insert into 迷惑電話 (電話番号, メモ) values ('888888', 'c')"));
            list.Read着信履歴();
            QCOMPARE(redCodes(), (QList<int>{1, 2, 3, 5}));
            // The row menu acts on the number of the row's call.
            auto rowOf = [&](int code) {
                for (int row = 0; row < list.listModel()->rowCount(); ++row) {
                    if (list.listModel()->value(row, "code").toInt() == code) {
                        return row;
                    }
                }
                return -1;
            };
            const QString first = desk::callListNumber(*list.listModel(), rowOf(1));
            QCOMPARE(first, "0311112222");
            // A flagged number offers edit and unflag, while the unflagged 0399990000 (code 4)
            // offers only flag.
            QCOMPARE(desk::nuisanceMenuEntries(first),
                     (QStringList{desk::kEditFlagEntry, desk::kUnflagEntry}));
            QCOMPARE(desk::nuisanceMenuEntries(desk::callListNumber(*list.listModel(), rowOf(4))),
                     QStringList{desk::kFlagEntry});
            // Unflagged here, the rows are plain at once.
            desk::runNuisanceEntry(&list, first, desk::kUnflagEntry);
            QCOMPARE(redCodes(), (QList<int>{2, 3, 5}));
        }
        // The clock hook and the scripted boxes are global, so both are reset before shutDown to
        // keep later tests from inheriting them.
        desk::FrmTyakusinList::today() = [] { return QDate::currentDate(); };
        ui::MessageBoxes::unscript();
        core::shutDown();
    }
};

QTEST_MAIN(TestCallListNuisance)
#include "tst_calllistnuisance.moc"
