// The code master's statements without a window: a kind read onto the 99
// rows, saved back writing only what changed, over temporary copies of the
// shipped files.

#include <QApplication>
#include <QTest>

#include "masters/codetable.h"
#include "masters/tests/mastersfixture.h"

using masters::CodeTable;

namespace {

void storeName(core::db::Database& data, const QString& kind, const QString& code,
               const QVariant& name, const QVariant& cnt = {}) {
    QVERIFY(data.execute("update コードマスタ set sname = ?, Cnt = ? where kcode = ? and code = ?",
                         {name, cnt, kind, code}));
}

QVariant storedName(core::db::Database& data, const QString& kind, const QString& code) {
    return data.scalar("select sname from コードマスタ where kcode = ? and code = ?", {kind, code});
}

void setRow(core::db::Database& work, const QString& code, const QVariant& name,
            bool ticked = false) {
    QVERIFY(work.execute("update wコードマスタ set sname = ?, チェック = ? where code = ?",
                         {name, ticked, code}));
}

} // namespace

class TestCodeTable : public QObject {
    Q_OBJECT
private slots:
    // The names land on the rows of their codes; a code outside the 99 rows
    // has no row and survives a save, as does another desk's change of a
    // row left as read.
    void readAndSaveOnlyWhatChanged() {
        MastersFixture f([](core::db::Database& data) {
            storeName(data, "担当", "03", "山田", 7);
            QVERIFY(data.execute("insert into コードマスタ (kcode, code, sname, Cnt) values "
                                 "('担当', 'A1', '外部', 1)"));
        });
        CodeTable table(f.work(), f.data());
        int stored = 0;
        QVERIFY(table.read("担当", &stored));
        QCOMPARE(stored, 100);
        QCOMPARE(f.work().scalar("select count(*) from wコードマスタ").toInt(), CodeTable::kRows);
        QCOMPARE(f.work().scalar("select sname from wコードマスタ where code = '03'").toString(),
                 "山田");
        QCOMPARE(f.work().scalar("select Cnt from wコードマスタ where code = '03'").toInt(), 7);

        storeName(*f.files.data(), "担当", "03", "山田次郎", 7);
        setRow(f.work(), "01", "田中");
        const CodeTable::Saved saved = table.save("担当");
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(storedName(f.data(), "担当", "01").toString(), "田中");
        QCOMPARE(storedName(f.data(), "担当", "03").toString(), "山田次郎");
        QCOMPARE(storedName(f.data(), "担当", "A1").toString(), "外部");
        QCOMPARE(storedName(f.data(), "敬称", "01").toString(), "様");
    }

    // A row another desk deleted since the read is not written back behind
    // its back: nothing of the save is stored.
    void aRowGoneSinceTheReadRefusesTheSave() {
        MastersFixture f([](core::db::Database& data) { storeName(data, "担当", "05", "佐藤"); });
        CodeTable table(f.work(), f.data());
        QVERIFY(table.read("担当"));
        QVERIFY(f.files.data()->execute(
            "delete * from コードマスタ where kcode = '担当' and code = '05'"));
        setRow(f.work(), "01", "田中");
        setRow(f.work(), "05", "佐藤次郎");
        const CodeTable::Saved saved = table.save("担当");
        QVERIFY(!saved.ok);
        QVERIFY(saved.changed);
        QVERIFY(storedName(f.data(), "担当", "01").isNull());
        QCOMPARE(
            f.data()
                .scalar("select count(*) from コードマスタ where kcode = '担当' and code = '05'")
                .toInt(),
            0);
    }

    // A kind never read (the box changed after the read) is written whole.
    void aKindNotReadIsWrittenWhole() {
        MastersFixture f([](core::db::Database& data) { storeName(data, "用件１", "02", "見積"); });
        CodeTable table(f.work(), f.data());
        QVERIFY(table.read("担当"));
        setRow(f.work(), "01", "苦情");
        QVERIFY(table.save("用件１").ok);
        QCOMPARE(storedName(f.data(), "用件１", "01").toString(), "苦情");
        QVERIFY(storedName(f.data(), "用件１", "02").isNull());
    }

    // What 登録 and 行削除 ask before they act.
    void namedAndTicked() {
        MastersFixture f;
        CodeTable table(f.work(), f.data());
        QVERIFY(table.clear());
        QVERIFY(!table.anyNamed());
        QVERIFY(!table.anyTicked());
        setRow(f.work(), "07", "");
        QVERIFY(!table.anyNamed());
        setRow(f.work(), "07", "鈴木", true);
        setRow(f.work(), "08", "高橋");
        QVERIFY(table.anyNamed());
        QVERIFY(table.anyTicked());
        QVERIFY(table.clearTicked());
        QVERIFY(f.work().scalar("select sname from wコードマスタ where code = '07'").isNull());
        QCOMPARE(f.work().scalar("select sname from wコードマスタ where code = '08'").toString(),
                 "高橋");
    }
};

QTEST_MAIN(TestCodeTable)
#include "tst_codetable.moc"
