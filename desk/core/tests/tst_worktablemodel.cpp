/*
 * Qt Test suite for the work-table grid models, run against a test work database. Each test fills
 * a work table with SQL, builds a model over it and runs QAbstractItemModelTester alongside. It
 * then compares what the model shows, and what its edits write, with what the database holds
 * afterwards. The data-driven test sends one body through makeModel for both the all-rows and the
 * paged kind, so the behaviour they share in WorkTableBase is checked twice. Further tests cover
 * columns known before any rows are loaded, and date text stored as a date.
 */
#include <QAbstractItemModelTester>
#include <QTest>

#include <memory>

#include "core/pagedtablemodel.h"
#include "core/tests/testfiles.h"
#include "core/worktablemodel.h"

namespace {

// Stored as an int in the test data table, since the QFETCH column is declared int; cast back with
// Kind(kind).
enum class Kind { AllRows, Paged };

// Hands the model back as its WorkTableBase base so one test body drives either kind; only the
// paged kind gets refresh() here before the row counts are checked.
std::unique_ptr<core::WorkTableBase> makeModel(Kind kind, core::db::Database& work,
                                               const QStringList& columns) {
    if (kind == Kind::AllRows) {
        return std::make_unique<core::WorkTableModel>(work, "w着信履歴", columns);
    }
    auto paged = std::make_unique<core::PagedTableModel>(work, "w着信履歴", columns);
    paged->refresh();
    return paged;
}

} // namespace

class TestWorkTableModel : public QObject {
    Q_OBJECT
private slots:
    void showsAndWritesThrough() {
        TestFiles files;
        auto work = files.work();
        // B goes in first with code 2 and the later time, so finding B at row 0 shows rows follow
        // insertion order rather than code or date.
        QVERIFY(work->execute("insert into w着信履歴 (チェック, code, 日付時間, 名称, 済) values "
                              "(False, 2, ?, 'B', True)",
                              {QDateTime(QDate(2026, 12, 2), QTime(10, 0))}));
        QVERIFY(work->execute("insert into w着信履歴 (チェック, code, 日付時間, 名称, 済) values "
                              "(False, 1, ?, 'A', False)",
                              {QDateTime(QDate(2026, 12, 1), QTime(9, 0))}));
        core::WorkTableModel model(*work, "w着信履歴");
        QAbstractItemModelTester tester(&model);
        model.setEditableColumns({"チェック"});
        QCOMPARE(model.rowCount(), 2);
        // No column list was given, so every field of w着信履歴 becomes a column: 11, with 名称 at index
        // 5.
        QCOMPARE(model.columnCount(), 11);
        QCOMPARE(model.headerData(5, Qt::Horizontal).toString(), "名称");
        // Rows in the order they were appended.
        QCOMPARE(model.data(model.index(0, model.columnOf("名称"))).toString(), "B");
        QCOMPARE(model.data(model.index(0, model.columnOf("日付時間"))).toDateTime(),
                 QDateTime(QDate(2026, 12, 2), QTime(10, 0)));
        // Booleans are check boxes; only the editable column can be ticked.
        const QModelIndex tick = model.index(1, model.columnOf("チェック"));
        QVERIFY(model.flags(tick) & Qt::ItemIsUserCheckable);
        QVERIFY(!(model.flags(model.index(1, model.columnOf("済"))) & Qt::ItemIsUserCheckable));
        QCOMPARE(model.data(model.index(0, model.columnOf("済")), Qt::CheckStateRole).toInt(),
                 int(Qt::Checked));
        // Ticking row 1 (A) must reach the table, which the count query then confirms.
        QVERIFY(model.setData(tick, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(work->scalar("select count(*) from w着信履歴 where チェック = True and 名称 = 'A'")
                     .toInt(),
                 1);

        // Two named columns, ordered by code: row 0 is now code 1, so column 1 (名称) reads A.
        core::WorkTableModel sorted(*work, "w着信履歴", {"code", "名称"}, "code");
        QCOMPARE(sorted.columnCount(), 2);
        QCOMPARE(sorted.data(sorted.index(0, 1)).toString(), "A");
        QVERIFY(sorted.appendRow({{"code", 3}, {"名称", "C"}}));
        QCOMPARE(sorted.rowCount(), 3);
        // Three rows after the append; removing row 0 deletes it from the table, leaving 2.
        QVERIFY(sorted.removeRowAt(0));
        QCOMPARE(work->scalar("select count(*) from w着信履歴").toInt(), 2);
        // Text for the numeric code is refused, and lastError names the field.
        QVERIFY(!sorted.appendRow({{"code", "not a number"}}));
        QVERIFY(sorted.lastError().contains("code"));
    }

    // Both kinds of grid over a work table show and write alike: they
    // differ only in how they fetch rows.
    void bothKindsShowAndWriteAlike_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("all rows") << int(Kind::AllRows);
        QTest::newRow("paged") << int(Kind::Paged);
    }
    void bothKindsShowAndWriteAlike() {
        QFETCH(int, kind);
        TestFiles files;
        auto work = files.work();
        // The second row's 名称 is Null, to check how an empty value looks under a display format.
        QVERIFY(work->execute(
            "insert into w着信履歴 (チェック, code, 名称, 済) values (False, 1, 'A', True)"));
        QVERIFY(work->execute(
            "insert into w着信履歴 (チェック, code, 名称, 済) values (False, 2, Null, False)"));
        auto model = makeModel(Kind(kind), *work, {"チェック", "code", "名称", "済"});
        QAbstractItemModelTester tester(model.get());
        QCOMPARE(model->rowCount(), 2);
        QCOMPARE(model->columnCount(), 4);

        // Headings given cover the first columns; the rest show their field names.
        model->setHeaders({"選択", "番号"});
        // Two headings cover columns 0 and 1; column 2 falls back to its field name; the vertical
        // header is 1-based, so row 1 gives 2; roles other than display give nothing.
        QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), "番号");
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), "名称");
        QCOMPARE(model->headerData(1, Qt::Vertical).toInt(), 2);
        QVERIFY(!model->headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

        // A display format changes what is shown, never the value; an empty
        // value shows empty.
        model->setDisplayFormat("名称", [](const QVariant& v) { return "[" + v.toString() + "]"; });
        const int name = model->columnOf("名称");
        // The format touches only the display role: the edit role and value() still give A, and
        // the Null row shows an empty string rather than "[]".
        QCOMPARE(model->data(model->index(0, name)).toString(), "[A]");
        QCOMPARE(model->data(model->index(0, name), Qt::EditRole).toString(), "A");
        QCOMPARE(model->data(model->index(1, name)).toString(), QString());
        QCOMPARE(model->value(0, "名称").toString(), "A");
        // Row 2 is past the end and the field is unknown; both give an invalid QVariant.
        QVERIFY(!model->value(2, "名称").isValid());
        QVERIFY(!model->value(0, "no such field").isValid());

        // Only the columns made editable take a change: a Boolean one as a
        // tick box, any other as text.
        model->setEditableColumns({"チェック", "名称"});
        const int tick = model->columnOf("チェック"), done = model->columnOf("済");
        QVERIFY(model->flags(model->index(0, tick)) & Qt::ItemIsUserCheckable);
        QVERIFY(model->flags(model->index(0, name)) & Qt::ItemIsEditable);
        QVERIFY(!(model->flags(model->index(0, done)) &
                  (Qt::ItemIsUserCheckable | Qt::ItemIsEditable)));
        // 済 and code are not editable, so both writes are refused and the table keeps 済 True with
        // code 1.
        QVERIFY(!model->setData(model->index(0, done), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!model->setData(model->index(0, model->columnOf("code")), 7));
        QCOMPARE(
            work->scalar("select count(*) from w着信履歴 where 済 = True and code = 1").toInt(), 1);
        // Even on an editable column, a role other than check state or edit is refused.
        QVERIFY(!model->setData(model->index(1, tick), Qt::Checked, Qt::ToolTipRole));

        QVERIFY(model->setData(model->index(1, tick), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(model->setData(model->index(1, name), "B"));
        QCOMPARE(model->data(model->index(1, tick), Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model->data(model->index(1, name)).toString(), "[B]");
        QCOMPARE(work->scalar("select 名称 from w着信履歴 where チェック = True").toString(), "B");
        // rowIdAt gives the table's own rowid for the row: row 1 is code 2.
        QCOMPARE(model->rowIdAt(1),
                 work->scalar("select rowid from w着信履歴 where code = 2").toLongLong());
    }

    void deferredLoadingKnowsItsColumns() {
        TestFiles files;
        auto work = files.work();
        QVERIFY(work->execute("insert into w着信表示 (code, 名称) values (1, 'A')"));
        // Load::Later defers the rows but not the columns, so rowCount is 0 while columnCount
        // already counts every field of w着信表示.
        core::WorkTableModel model(*work, "w着信表示", {}, {}, nullptr,
                                   core::WorkTableModel::Load::Later);
        QCOMPARE(model.rowCount(), 0);
        // Every field of the table, the call's version last.
        QCOMPARE(model.columnCount(), 13);
        QCOMPARE(model.columnOf("新規"), 11);
        QCOMPARE(model.columnOf("rowversion"), 12);
        QCOMPARE(model.fieldType(11), 1);
        // refresh() then fetches the one inserted row.
        QVERIFY(model.refresh());
        QCOMPARE(model.rowCount(), 1);
    }

    void dateEditsAreStoredAsDates() {
        TestFiles files;
        auto work = files.work();
        QVERIFY(work->execute("insert into w着信表示 (code, 名称) values (1, 'A')"));
        core::WorkTableModel model(*work, "w着信表示");
        model.setEditableColumns({"日付"});
        // Text given for the date field is converted before it is stored: H19/04/03 lands as
        // 2007-04-03 at midnight, while text that cannot be read as a date is refused.
        QVERIFY(model.setData(model.index(0, model.columnOf("日付")), "H19/04/03"));
        QCOMPARE(work->scalar("select 日付 from w着信表示").toDateTime(),
                 QDateTime(QDate(2007, 4, 3), QTime(0, 0)));
        QVERIFY(!model.setData(model.index(0, model.columnOf("日付")), "someday"));
    }
};

// Runs the suite with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestWorkTableModel)
#include "tst_worktablemodel.moc"
