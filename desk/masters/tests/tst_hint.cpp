/*
 * Tests the hint window that masters::OpenHint opens for a screen and a button. Each test gets a
 * fresh MastersFixture in init, makes a named and titled widget as the screen, opens the hint and
 * drives its buttons by object name. Message boxes are answered in advance with
 * ui::MessageBoxes::script and read back with asked(), so confirmations need no user. Stored notes
 * are checked directly in the work database's RbHint table, keyed by FormName and CtlName, through
 * the notes helper. cleanup drops the fixture and the screen after each test.
 */
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include "controls/button/vxcmdbtn.h"
#include "masters/tests/mastersfixture.h"

using masters::Hint;

namespace {

// One stored hint row reduced to its title and contents; the defaulted == lets QCOMPARE compare
// whole lists of notes, order included.
struct Note {
    QString title;
    QString contents;
    bool operator==(const Note&) const = default;
};

// Inserts a note straight into RbHint without the window, so a test starts from known rows; a
// failed insert stops the run with the database's error instead of letting later comparisons fail
// for another reason.
void storeNote(core::db::Database& work, const QString& form, const QString& ctl,
               const QString& title, const QString& contents) {
    if (!work.execute("insert into RbHint (FormName, CtlName, FormTitle, Contents) values (?, ?, "
                      "?, ?)",
                      {form, ctl, title, contents})) {
        qFatal("%s", qPrintable(work.lastError()));
    }
}

// Collects every RbHint row for the exact form and control pair; the names are passed as
// parameters, so names with quotes or asterisks, such as Frm'Kokyaku*, are matched as written.
QList<Note> notes(core::db::Database& work, const QString& form, const QString& ctl) {
    QList<Note> out;
    for (auto rs = work.openRecordset("select * from RbHint where FormName = ? and CtlName = ?",
                                      core::db::Recordset::Kind::Snapshot, {form, ctl});
         !rs.eof(); rs.moveNext()) {
        out << Note{rs.field("FormTitle").toString(), rs.field("Contents").toString()};
    }
    return out;
}

} // namespace

class TestHint : public QObject {
    Q_OBJECT

    std::unique_ptr<MastersFixture> f_;
    // Owns the widget that plays the calling screen; screen() replaces it and cleanup resets it.
    std::unique_ptr<QWidget> screen_;

    // A screen named as the hint keys want it.
    QWidget* screen(const QString& name, const QString& title) {
        // Assigning a new widget destroys the previous screen, so a test has at most one screen at
        // a time.
        screen_ = std::make_unique<QWidget>();
        screen_->setObjectName(name);
        screen_->setWindowTitle(title);
        return screen_.get();
    }
    Hint* window() const {
        // hintWindow gives the open hint window or null; qFatal aborts at once instead of letting
        // a null pointer fail later in a harder-to-read way.
        Hint* h = qobject_cast<Hint*>(masters::hintWindow());
        if (!h) {
            qFatal("no hint window");
        }
        return h;
    }
    QPlainTextEdit* note() const { return window()->findChild<QPlainTextEdit*>("txtContents"); }
    // Buttons are driven through DoClick by object name, so these tests depend on the window's
    // control names such as cmd編集 and cmd登録.
    void click(const char* name) const { window()->findChild<vx::VxCmdBtn*>(name)->DoClick(); }
    QString label(const char* name) const { return window()->findChild<QLabel*>(name)->text(); }
    // Opens the note of a button, makes it editable and types it over.
    void write(QWidget* s, const QString& button, const QString& text) {
        masters::OpenHint(s, button);
        // The note opens read-only, so write switches to editing first, as a user would.
        click("cmd編集");
        note()->setPlainText(text);
    }
    void closeWindow() {
        click("cmd閉じる");
        // QTRY_VERIFY keeps processing events until hintWindow() reports no window, so a close
        // that completes after the click returns still passes.
        QTRY_VERIFY(!masters::hintWindow());
    }

private slots:
    // A new fixture for every test function keeps the rows one test stores from reaching the next.
    void init() { f_ = std::make_unique<MastersFixture>(); }
    void cleanup() {
        f_.reset();
        screen_.reset();
    }

    void aNewButtonOpensAnEmptyReadOnlyNote() {
        masters::OpenHint(screen("FrmTyakusinList", "着信一覧"), "cmdHint");
        Hint* h = window();
        // The title is compared with its trailing spaces, exactly as the window sets it.
        QCOMPARE(h->windowTitle(), "ヒント        ");
        QVERIFY(h->isVisible() && !h->isModal());
        QCOMPARE(label("lblFormName"), "FrmTyakusinList");
        QCOMPARE(label("lblCtlName"), "cmdHint");
        QCOMPARE(label("lblFormTitle"), "着信一覧");
        QVERIFY(note()->toPlainText().isEmpty());
        QVERIFY(note()->isReadOnly());
        QCOMPARE(h->focusWidget(), note());

        // 編集 toggles editing, and its colour says which state it is in.
        auto* edit = h->findChild<vx::VxCmdBtn*>("cmd編集");
        // The button's colour tells the state: 209,209,205 while the note is read-only and
        // 255,128,128 while it is editable.
        QCOMPARE(edit->backColor(), QColor(209, 209, 205));
        click("cmd編集");
        QVERIFY(!note()->isReadOnly());
        QCOMPARE(edit->backColor(), QColor(255, 128, 128));
        click("cmd編集");
        QVERIFY(note()->isReadOnly());
        QCOMPARE(edit->backColor(), QColor(209, 209, 205));
    }

    // Saving twice keeps one row per button with the latest text and the
    // caption current at that save; quotes and wildcards are kept as typed.
    void savingReplacesTheButtonsNote() {
        QWidget* s = screen("Frm'Kokyaku*", "顧客");
        write(s, "cmdHint", "一回目");
        // The single yes answers the confirmation; asked() then holds two entries, the question
        // and the completion report.
        ui::MessageBoxes::script({true});
        click("cmd登録");
        QCOMPARE(ui::MessageBoxes::asked().size(), 2);
        QCOMPARE(ui::MessageBoxes::asked()[0].text, "ヒント を登録します。よろしいですか");
        QCOMPARE(ui::MessageBoxes::asked()[0].title, "登録の確認");
        QCOMPARE(ui::MessageBoxes::asked()[1].text, "データ  ヒント を登録しました。");
        QCOMPARE(ui::MessageBoxes::asked()[1].title, "登録完了");
        closeWindow();

        // Changing the caption before the second save checks that FormTitle is taken at save time
        // rather than kept from the first save.
        s->setWindowTitle("顧客一覧");
        masters::OpenHint(s, "cmdHint");
        QCOMPARE(note()->toPlainText(), "一回目");
        click("cmd編集");
        note()->setPlainText("O'Brien さんは *午後* に電話\n二行目 %_");
        ui::MessageBoxes::script({true});
        click("cmd登録");
        // Quotes, asterisks, percent and underscore come back unchanged, and the count of one
        // shows the second save replaced the first row instead of adding another.
        QCOMPARE(notes(f_->work(), "Frm'Kokyaku*", "cmdHint"),
                 (QList<Note>{{"顧客一覧", "O'Brien さんは *午後* に電話\n二行目 %_"}}));
        QCOMPARE(f_->work().scalar("select count(*) from RbHint").toInt(), 1);
    }

    // Ways of leaving a note that store nothing.
    void nothingIsStored_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("save declined") << "declined";
        QTest::newRow("clear then close") << "clear";
        QTest::newRow("delete declined") << "delete declined";
    }
    void nothingIsStored() {
        QFETCH(QString, how);
        storeNote(f_->work(), "FrmCti", "cmdHint", "顧客管理", "元のメモ");
        QWidget* s = screen("FrmCti", "顧客管理");
        write(s, "cmdHint", "書きかけ");
        // The scripted no answers the one confirmation asked in the declined and delete-declined
        // rows; クリア asks nothing, hence the expected count of zero.
        ui::MessageBoxes::script({false});
        if (how == "declined") {
            click("cmd登録");
        } else if (how == "clear") {
            click("cmdクリア");
            QVERIFY(note()->toPlainText().isEmpty());
        } else {
            click("cmd削除");
            QCOMPARE(ui::MessageBoxes::asked().value(0).text,
                     "すべてのデータを削除します。よろしいですか");
        }
        QCOMPARE(ui::MessageBoxes::asked().size(), how == "clear" ? 0 : 1);
        closeWindow();
        // Whichever way the note was left, the row stored before the test must be unchanged.
        QCOMPARE(notes(f_->work(), "FrmCti", "cmdHint"), (QList<Note>{{"顧客管理", "元のメモ"}}));
    }

    // Deleting one button's note leaves every other note, also those of the
    // same screen's other buttons.
    void deletingOneNoteLeavesTheOthers() {
        storeNote(f_->work(), "FrmCti", "cmdHint", "顧客管理", "パネル");
        storeNote(f_->work(), "FrmCti", "cmdHintQ1", "顧客管理", "着信");
        storeNote(f_->work(), "FrmHosyu", "cmdHint", "保守", "保守のメモ");
        masters::OpenHint(screen("FrmCti", "顧客管理"), "cmdHint");
        QCOMPARE(note()->toPlainText(), "パネル");
        ui::MessageBoxes::script({true});
        click("cmd削除");
        QCOMPARE(ui::MessageBoxes::asked().last().text, "データ ヒント を削除しました。");
        QCOMPARE(ui::MessageBoxes::asked().last().title, "削除の完了");
        QVERIFY(note()->toPlainText().isEmpty());
        QVERIFY(notes(f_->work(), "FrmCti", "cmdHint").isEmpty());
        QCOMPARE(notes(f_->work(), "FrmCti", "cmdHintQ1"), (QList<Note>{{"顧客管理", "着信"}}));
        QCOMPARE(notes(f_->work(), "FrmHosyu", "cmdHint"), (QList<Note>{{"保守", "保守のメモ"}}));
    }

    // A second hint button brings the open window forward with its note;
    // a save then still belongs to the button that opened it.
    void aSecondButtonKeepsTheOpenNote() {
        storeNote(f_->work(), "FrmCti", "cmdHint", "顧客管理", "パネル");
        storeNote(f_->work(), "FrmCti", "cmdHintQ1", "顧客管理", "着信");
        QWidget* s = screen("FrmCti", "顧客管理");
        masters::OpenHint(s, "cmdHint");
        QPointer<QWidget> first = masters::hintWindow();
        // Minimizing first lets the test see that the second OpenHint brings the window back to
        // normal.
        first->showMinimized();
        masters::OpenHint(s, "cmdHintQ1");
        // The same window stays open with the first button's note and label, so the later save
        // goes to cmdHint and cmdHintQ1's note is left alone.
        QCOMPARE(masters::hintWindow(), first.data());
        QVERIFY(!(first->windowState() & Qt::WindowMinimized));
        QCOMPARE(note()->toPlainText(), "パネル");
        QCOMPARE(label("lblCtlName"), "cmdHint");
        click("cmd編集");
        note()->setPlainText("パネル改");
        ui::MessageBoxes::script({true});
        click("cmd登録");
        QCOMPARE(notes(f_->work(), "FrmCti", "cmdHint"), (QList<Note>{{"顧客管理", "パネル改"}}));
        QCOMPARE(notes(f_->work(), "FrmCti", "cmdHintQ1"), (QList<Note>{{"顧客管理", "着信"}}));
    }

    // Without a screen or button name there is no note to read or write.
    void anEmptyKeyDoesNothing_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("button");
        QTest::newRow("no screen name") << ""
                                        << "cmdHint";
        QTest::newRow("no button name") << "FrmCti"
                                        << "";
    }
    void anEmptyKeyDoesNothing() {
        QFETCH(QString, form);
        QFETCH(QString, button);
        // A row with empty keys is stored so that a window opened with an empty name could find
        // and change it; the count of one afterwards shows it did not.
        storeNote(f_->work(), "", "", "", "空のキー");
        write(screen(form, "顧客管理"), button, "メモ");
        // Two yes answers are ready for 登録 and 削除, yet asked() stays empty: with an empty key
        // neither button asks anything.
        ui::MessageBoxes::script({true, true});
        click("cmd登録");
        click("cmd削除");
        QVERIFY(ui::MessageBoxes::asked().isEmpty());
        QCOMPARE(f_->work().scalar("select count(*) from RbHint").toInt(), 1);
    }

    // A note that cannot be stored is never reported as stored, and the old
    // note stays.
    void aFailedSaveIsNotReportedAsStored() {
        storeNote(f_->work(), "FrmCti", "cmdHint", "顧客管理", "元のメモ");
        write(screen("FrmCti", "顧客管理"), "cmdHint", "新しいメモ");
        // The work database is set with readOnly before the save and reset right after it; the
        // test expects the save to fail in between.
        QVERIFY(readOnly(f_->work(), true));
        ui::MessageBoxes::script({true});
        click("cmd登録");
        QVERIFY(readOnly(f_->work(), false));
        QCOMPARE(ui::MessageBoxes::asked().size(), 2);
        QVERIFY2(ui::MessageBoxes::asked()[1].text.startsWith("ヒントを登録できませんでした。"),
                 qPrintable(ui::MessageBoxes::asked()[1].text));
        QCOMPARE(notes(f_->work(), "FrmCti", "cmdHint"), (QList<Note>{{"顧客管理", "元のメモ"}}));
        // After the failure the typed text is still in the window, so nothing the user wrote is
        // lost.
        QCOMPARE(note()->toPlainText(), "新しいメモ");
    }
};

QTEST_MAIN(TestHint)
#include "tst_hint.moc"
