/*
 * Drives the maintenance screen's bulk deletion commands, customer picker, hint buttons and
 * customer code box through CareFixture, and calls the deletion functions directly for failure
 * cases. Each test builds its own fixture from seed data, opens the screen, scripts the message
 * box answers, then compares row counts, box texts and the messages asked. The data-driven
 * commands test pairs each button with the subject its messages name and the groups it must empty.
 * The last two tests bypass the screen: an I/O error undoes a whole deletion, while a missing
 * table leaves the other statements to succeed.
 */
#include "care/tests/carefixture.h"

#include "care/deletion.h"
#include "core/messages.h"
#include "kanafinder/clsgojuren.h"
#include "masters/hint.h"

#include <QApplication>
#include <QTableView>

#include <sqlite3.h>

#include "core/db/sqlite_backend.h"

namespace {

// Two customers with numbers and calls, and a call of an unregistered caller.
void someData(core::db::Database& d) {
    // Customer 1 has two numbers and customer 2 has one, so the seed holds 2 customers, 3 numbers
    // and 4 calls; the failure test relies on exactly these totals.
    addCustomer(d, 1, "山田商店", {"0311112222", "0311113333"});
    addCustomer(d, 2, "佐藤工務店", {"0322223333"});
    logCall(d, QDateTime(QDate(2026, 3, 1), QTime(9, 0)), 1, "山田商店", "0311112222");
    logCall(d, QDateTime(QDate(2026, 3, 1), QTime(9, 5)), 1, "山田商店", "0311113333");
    logCall(d, QDateTime(QDate(2026, 3, 1), QTime(9, 10)), 2, "佐藤工務店", "0322223333");
    // Code 0 marks the unregistered caller, and deleting customer 1 by code must leave this call.
    logCall(d, QDateTime(QDate(2026, 3, 1), QTime(9, 20)), 0, "名称未登録", "0399990000");
}

// codeRows counts every code-table row while codeNames counts only rows with an sname, because the
// code-table command clears names but keeps rows.
struct Counts {
    int calls, customers, numbers, codeRows, codeNames, settings;
};
// Taken before and after a command, so each field can be compared either with zero or with its
// earlier value.
Counts counts(const CareFixture& f) {
    return {f.count("着信履歴"),
            f.count("顧客マスタ"),
            f.count("電話番号"),
            f.count("コードマスタ"),
            f.data().scalar("select count(*) from コードマスタ where sname is not null").toInt(),
            f.count("自社情報")};
}

} // namespace

Q_DECLARE_METATYPE(Counts)

class TestDeletion : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a button, the subject that both its question and its notice carry, and the
    // groups it must empty; any group left out must keep its count.
    void commands_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QStringList>("emptied"); // of 着信履歴, 顧客, 電話番号, 名前, 設定
        QTest::newRow("all data") << "cmd一括削除5"
                                  << "すべてのデータ"
                                  << QStringList{"calls", "customers", "numbers", "names",
                                                 "settings"};
        QTest::newRow("all customers")
            << "cmd一括削除2"
            << "すべての顧客情報、着信履歴" << QStringList{"calls", "customers", "numbers"};
        QTest::newRow("code tables") << "cmd一括削除3"
                                     << "すべてのコード表" << QStringList{"names"};
        QTest::newRow("call log") << "cmd一括削除4"
                                  << "すべての着信履歴" << QStringList{"calls"};
    }
    void commands() {
        QFETCH(QString, button);
        QFETCH(QString, subject);
        QFETCH(QStringList, emptied);
        CareFixture f(someData);
        f.open();
        const Counts before = counts(f);
        // Every group must have something to lose, or an emptied group could not be told from an
        // untouched one; exactly one settings row is expected.
        QVERIFY(before.calls > 0 && before.codeNames > 0 && before.settings == 1);

        // No deletes nothing and says nothing more.
        ui::MessageBoxes::script({false});
        f.click(button.toUtf8().constData());
        // Answering no leaves a single question: the subject, a space, then the question text.
        QCOMPARE(f.askedTexts(), QStringList{subject + " を削除します。よろしいですか"});
        QCOMPARE(counts(f).calls, before.calls);
        QCOMPARE(counts(f).codeNames, before.codeNames);

        // Yes: one question and one notice, even for everything.
        ui::MessageBoxes::script({true});
        f.click(button.toUtf8().constData());
        // Only the two boxes of this click are expected, not the earlier question as well.
        QCOMPARE(f.askedTexts(), (QStringList{subject + " を削除します。よろしいですか",
                                              subject + " を削除しました。"}));
        const Counts after = counts(f);
        QCOMPARE(after.calls, emptied.contains("calls") ? 0 : before.calls);
        QCOMPARE(after.customers, emptied.contains("customers") ? 0 : before.customers);
        QCOMPARE(after.numbers, emptied.contains("numbers") ? 0 : before.numbers);
        QCOMPARE(after.codeNames, emptied.contains("names") ? 0 : before.codeNames);
        QCOMPARE(after.codeRows, before.codeRows); // code rows are never removed
        // Compared with 1 rather than before.settings, which was already checked to be 1.
        QCOMPARE(after.settings, emptied.contains("settings") ? 0 : 1);
    }

    void afterDeletingEverythingRegisteringCreatesTheSettingsRow() {
        CareFixture f(someData);
        f.open();
        // A value typed before the deletion shows that registering writes what the tabs still
        // hold, not a default.
        f.type("cmbポート番号", "2");
        ui::MessageBoxes::script({true, true});
        f.click("cmd一括削除5");
        QCOMPARE(f.count("自社情報"), 0);
        QCOMPARE(f.text("cmbポート番号"), "2"); // the tabs keep their values
        // With the settings row gone, registering must insert a new row.
        f.click("cmd登録");
        QCOMPARE(f.count("自社情報"), 1);
        QCOMPARE(f.stored("ポート番号").toInt(), 2);
    }

    void theChosenCustomerGoesWithItsCallsByCode() {
        CareFixture f(someData);
        f.open();
        f.screen->SetKokyaku("1");
        QCOMPARE(f.text("txt顧客"), "山田商店");
        ui::MessageBoxes::script({true});
        f.click("cmd一括削除1");
        QCOMPARE(f.askedTexts(),
                 (QStringList{"山田商店の顧客情報、着信履歴 を削除します。よろしいですか",
                              "山田商店の顧客情報、着信履歴 を削除しました。"}));
        // Customer 1 and its two numbers are gone, leaving customer 2 and its single number.
        QCOMPARE(f.count("顧客マスタ"), 1);
        QCOMPARE(f.count("電話番号"), 1);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 1").toInt(), 0);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 0").toInt(), 1);
        QCOMPARE(f.data().scalar("select count(*) from 着信履歴 where code = 2").toInt(), 1);
        QCOMPARE(f.text("txt顧客"), "");
        QCOMPARE(f.text("txt顧客コード"), "");
    }

    // The chosen customer goes with any customer of exactly its stored
    // name, each with its numbers and calls; a name that differs in width
    // or case stays whole.
    void theChosenCustomerTakesOnlyItsExactNamesakes_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QList<int>>("gone");
        // 21 and 23 share the same full-width name, so choosing 21 takes 23 as well; 22 and 24
        // differ from it in width or in case.
        QTest::newRow("full-width with its twin") << "21" << QList<int>{21, 23};
        QTest::newRow("half-width alone") << "22" << QList<int>{22};
        QTest::newRow("case differs") << "24" << QList<int>{24};
    }
    void theChosenCustomerTakesOnlyItsExactNamesakes() {
        QFETCH(QString, chosen);
        QFETCH(QList<int>, gone);
        const QList<std::pair<int, QString>> customers = {
            {21, "ＡＢＣ商事"}, {22, "abc商事"}, {23, "ＡＢＣ商事"}, {24, "Abc商事"}};
        CareFixture f([&](core::db::Database& d) {
            int minute = 0;
            for (const auto& [code, name] : customers) {
                // Numbers are built from the code, so 21 gives 0621000000 and each customer has
                // its own number; minute++ gives each call its own time.
                addCustomer(d, code, name, {QStringLiteral("06%1").arg(code * 1000000)});
                logCall(d, QDateTime(QDate(2026, 3, 1), QTime(9, minute++)), code, name,
                        QStringLiteral("06%1").arg(code * 1000000));
            }
        });
        f.open();
        f.screen->SetKokyaku(chosen);
        ui::MessageBoxes::script({true});
        f.click("cmd一括削除1");
        for (const auto& [code, name] : customers) {
            const int expected = gone.contains(code) ? 0 : 1;
            // Each table is checked for each code, so a namesake that loses its customer row but
            // keeps its numbers or calls fails the test.
            for (const char* table : {"顧客マスタ", "電話番号", "着信履歴"}) {
                QCOMPARE(f.data()
                             .scalar(QStringLiteral("select count(*) from %1 where code = %2")
                                         .arg(QString::fromUtf8(table))
                                         .arg(code))
                             .toInt(),
                         expected);
            }
        }
    }

    void thePickerFillsBothBoxes_data() {
        QTest::addColumn<bool>("pick");
        QTest::newRow("選択") << true;
        QTest::newRow("閉じる") << false;
    }
    void thePickerFillsBothBoxes() {
        QFETCH(bool, pick);
        CareFixture f([](core::db::Database& d) {
            someData(d);
            // Customer 7 gets a reading that starts with あ; the grid check expects it to be the
            // only row the あ button lists.
            QVERIFY(
                d.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (7, 'あおば薬局', "
                          "'あおばやっきょく')"));
        });
        f.open();
        f.screen->SetKokyaku("2");
        // The screen is shown and made active, so the focus check after the picker closes has a
        // window to focus.
        f.screen->show();
        QVERIFY(QTest::qWaitForWindowActive(f.screen.get()));
        // Runs in place of the user while the picker is open: it presses あ, checks the grid, then
        // either picks or closes.
        ClsGojuren::dialogScript() = [&](QDialog& d) {
            for (auto* b : d.findChildren<vx::VxCmdBtn*>("cmd50")) {
                if (b->caption() == "あ") {
                    b->DoClick();
                }
            }
            QCOMPARE(d.findChild<QTableView*>("Grid参照")->model()->rowCount(), 1);
            d.findChild<vx::VxCmdBtn*>(pick ? "cmd選択" : "cmd閉じる")->DoClick();
        };
        f.click("cmd顧客参照");
        // Cleared so that later tests do not drive a picker with this lambda, whose captured
        // references end with this test.
        ClsGojuren::dialogScript() = nullptr;
        QCOMPARE(f.text("txt顧客コード"), pick ? "7" : "2");
        QCOMPARE(f.text("txt顧客"), pick ? "あおば薬局" : "佐藤工務店");
        // QTRY_ waits for queued events; with either choice, focus returns to the name box.
        QTRY_COMPARE(QApplication::focusWidget(), f.child<QLineEdit>("txt顧客"));
        if (pick) {
            QCOMPARE(core::currentCustomer().code, 7);
        }
    }

    // Without its data file the picker shows nothing and the screen's box
    // names the file; the boxes keep what they held.
    void thePickerWithoutTheDataFile() {
        CareFixture f(someData);
        f.open();
        f.screen->SetKokyaku("2");
        // cutOff removes the data file and returns the name the message must carry.
        const QString named = f.files.cutOff(f.files.paths.dataDb);
        bool shown = false;
        ClsGojuren::dialogScript() = [&](QDialog&) { shown = true; };
        f.click("cmd顧客参照");
        ClsGojuren::dialogScript() = nullptr;
        QVERIFY(!shown);
        const auto asked = ui::MessageBoxes::asked();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked[0].text.contains(named), qPrintable(asked[0].text));
        // The expected title comes from the catalogue entry formatted with the same file name.
        QCOMPARE(asked[0].title, core::catalogueMessage("その他", "メッセージ", named)->title);
        QCOMPARE(f.text("txt顧客コード"), "2");
        QCOMPARE(f.text("txt顧客"), "佐藤工務店");
    }

    void hintButtonsOpenTheHintWindow() {
        CareFixture f;
        f.open();
        // Each hint button must open the window keyed by this form, this title and its own button
        // name.
        for (const char* name : {"cmdHint1", "cmdHint2", "cmdHint3", "cmdHint4"}) {
            f.click(name);
            QVERIFY2(masters::hintWindow(), name);
            QCOMPARE(masters::hintKeys().formName, "FrmHosyu");
            QCOMPARE(masters::hintKeys().ctlName, QString::fromUtf8(name));
            QCOMPARE(masters::hintKeys().formTitle, "保守");
            masters::hintWindow()->close();
            // Closing may finish later, so the test waits until no window is left before the next
            // button opens a fresh one.
            QTRY_VERIFY(!masters::hintWindow());
        }
    }

    void anEmptyNameWarnsEvenWithACode_data() {
        QTest::addColumn<QString>("code");
        // An unknown code and an empty code both leave the name box empty, and the empty name is
        // what triggers the warning.
        QTest::newRow("no customer of that code") << "99";
        QTest::newRow("no code either") << "";
    }
    void anEmptyNameWarnsEvenWithACode() {
        QFETCH(QString, code);
        CareFixture f(someData);
        f.open();
        f.screen->SetKokyaku(code);
        QCOMPARE(f.text("txt顧客"), "");
        // A yes is queued so that a confirmation, if one were asked, would go through; the lone
        // warning and the two remaining customers show that none was.
        ui::MessageBoxes::script({true});
        f.click("cmd一括削除1");
        QCOMPARE(f.askedTexts(), QStringList{"顧客名が指定されていません。確認してください"});
        QCOMPARE(ui::MessageBoxes::asked()[0].style, core::MsgStyle::Warning);
        QCOMPARE(f.count("顧客マスタ"), 2);
    }

    void typedCodesFindTheirName() {
        CareFixture f(someData);
        f.open();
        auto* code = f.child<QLineEdit>("txt顧客コード");
        // Each keystroke looks the code up, so typing 2 alone already finds customer 2.
        QTest::keyClicks(code, "2");
        QCOMPARE(f.text("txt顧客"), "佐藤工務店");
        QTest::keyClicks(code, "x1"); // letters are not taken
        // The x is dropped and the 1 appended, giving 21, which matches no customer, so the name
        // box empties.
        QCOMPARE(f.text("txt顧客コード"), "21");
        QCOMPARE(f.text("txt顧客"), "");
        QVERIFY(f.child<QLineEdit>("txt顧客")->isReadOnly());
    }

    // A file that fails under a command leaves everything the command names
    // as it was: no customers gone while their numbers stay.
    void aFileFailureUndoesTheWholeCommand() {
        TestFiles files;
        auto data = files.data();
        someData(*data);
        // The disk gives out when the numbers are deleted, after the calls and
        // the customers have gone.
        if (!core::db::sqliteHandle(*data)) {
            QSKIP("a disk that gives out under the file: the files' engine only");
        }
        // Registers a function on this connection that fails with a write I/O error whenever it is
        // called.
        sqlite3_create_function(
            core::db::sqliteHandle(*data), "disk_gives_out", 0, SQLITE_UTF8, nullptr,
            [](sqlite3_context* ctx, int, sqlite3_value**) {
                sqlite3_result_error_code(ctx, SQLITE_IOERR_WRITE);
            },
            nullptr, nullptr);
        // The temporary trigger fires before any delete on the numbers table, so only that step of
        // the command fails.
        QVERIFY(data->executeNative("CREATE TEMP TRIGGER give_out BEFORE DELETE ON main.電話番号 "
                                    "BEGIN SELECT disk_gives_out(); END"));
        const care::Deleted d = care::deleteAllKokyaku(*data);
        QVERIFY(!d.ok);
        QVERIFY(!d.error.isEmpty());
        // All three counts match the seed (4 calls, 2 customers, 3 numbers), so the deletes made
        // before the failure were undone.
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 4);
        QCOMPARE(data->scalar("select count(*) from 顧客マスタ").toInt(), 2);
        QCOMPARE(data->scalar("select count(*) from 電話番号").toInt(), 3);
        // The calls could be deleted on their own: they were, and came back.
        QVERIFY(care::deleteAllCalls(*data).ok);
        QCOMPARE(data->scalar("select count(*) from 着信履歴").toInt(), 0);
    }

    void aStatementOfItsOwnFailingDoesNotStopTheOthers() {
        TestFiles files;
        auto data = files.data();
        someData(*data);
        // With the calls table gone, the calls statement fails on its own, yet the command reports
        // success and empties the other two tables.
        QVERIFY(data->executeNative("DROP TABLE 着信履歴"));
        QVERIFY(care::deleteAllKokyaku(*data).ok);
        QCOMPARE(data->scalar("select count(*) from 顧客マスタ").toInt(), 0);
        QCOMPARE(data->scalar("select count(*) from 電話番号").toInt(), 0);
    }
};

// QTEST_MAIN creates the application object and runs each private slot, feeding every _data slot's
// rows to the slot of the same name.
QTEST_MAIN(TestDeletion)
#include "tst_deletion.moc"
