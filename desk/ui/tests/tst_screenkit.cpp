/*
 * Exercises the helpers that screens are built with: the function-key caption row and its key
 * routing, naming controls from their labels, placing fields, periods and command buttons on a
 * grid, work grids, the scoped busy notice, the print-choice panel and dialog commands. Each test
 * builds a throwaway QWidget, adds what the helper makes, and checks object names, accessible
 * names, grid positions or the clicks it produces. Tests that send keys first wait for the window
 * to become active so the keys reach the focused widget.
 */
#include <QAbstractItemView>
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "controls/button/vxcmdbtn.h"
#include "ui/accessible.h"
#include "ui/fkeyrow.h"
#include "ui/screenkit.h"

// The pieces every screen is built with: its function-key caption row and
// the names it gives its controls for assistive technology.
class TestScreenKit : public QObject {
    Q_OBJECT
private slots:
    void captionRowNamesKeysInOrder() {
        QWidget screen;
        // Each entry is key, caption and the object name of the button to press; an empty name
        // only shows the caption.
        ui::FunctionKeyRow row(
            {{Qt::Key_F1, "戻る", {}}, {Qt::Key_F5, "登録", {}}, {Qt::Key_Escape, "閉じる", {}}},
            &screen);
        // Entries are "key caption" joined by two blanks, with Escape written as ESC.
        QCOMPARE(row.text(), QStringLiteral("F1 戻る  F5 登録  ESC 閉じる"));
    }

    // A function key presses its button wherever the focus is, but not a
    // disabled one.
    void keyPressesItsButton() {
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* edit = new QLineEdit(&screen);
        auto* save = new vx::VxCmdBtn(QStringLiteral("登録"), &screen);
        save->setObjectName(QStringLiteral("cmd登録"));
        auto* del = new vx::VxCmdBtn(QStringLiteral("削除"), &screen);
        del->setObjectName(QStringLiteral("cmd削除"));
        del->setEnabled(false);
        layout->addWidget(edit);
        layout->addWidget(save);
        layout->addWidget(del);
        // The keys find their buttons by the object names set above.
        layout->addWidget(new ui::FunctionKeyRow(
            {{Qt::Key_F5, "登録", "cmd登録"}, {Qt::Key_F6, "削除", "cmd削除"}}, &screen));
        int saved = 0, deleted = 0;
        connect(save, &vx::VxCmdBtn::Click, this, [&] { ++saved; });
        connect(del, &vx::VxCmdBtn::Click, this, [&] { ++deleted; });
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        edit->setFocus();
        // Keys go to the line edit, not to the buttons: the row handles them wherever the focus
        // is. F6's button is disabled, so deleted stays 0.
        QTest::keyClick(edit, Qt::Key_F5);
        QTest::keyClick(edit, Qt::Key_F6);
        QCOMPARE(saved, 1);
        QCOMPARE(deleted, 0);
    }

    // Esc in an open drop-down list only closes the list; the next Esc is
    // the screen's own.
    void escInOpenListOnlyClosesIt() {
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* combo = new QComboBox(&screen);
        combo->addItems({QStringLiteral("山田"), QStringLiteral("佐藤")});
        auto* close = new vx::VxCmdBtn(QStringLiteral("閉じる"), &screen);
        close->setObjectName(QStringLiteral("cmd閉じる"));
        layout->addWidget(combo);
        layout->addWidget(close);
        layout->addWidget(
            new ui::FunctionKeyRow({{Qt::Key_Escape, "閉じる", "cmd閉じる"}}, &screen));
        int closed = 0;
        connect(close, &vx::VxCmdBtn::Click, this, [&] { ++closed; });
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        combo->setFocus();
        combo->showPopup();
        // The drop-down list lives in its own popup window, so its visibility is checked there.
        QWidget* popup = combo->view()->window();
        QTRY_VERIFY(popup->isVisible());
        // This first Esc goes to the open list; the screen's close button must not be clicked.
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
        QCOMPARE(closed, 0);
        // With the list closed, Esc reaches the row and presses 閉じる.
        QTest::keyClick(combo, Qt::Key_Escape);
        QCOMPARE(closed, 1);
    }

    void labelNamesControl_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "顧客名"
                               << "顧客名";
        // A trailing full-width colon is dropped from the name.
        QTest::newRow("full-width colon") << "顧客名："
                                          << "顧客名";
        QTest::newRow("colon and blanks") << " 郵便番号 : "
                                          << "郵便番号";
        // Ideographic spaces at either end are trimmed like ordinary blanks.
        QTest::newRow("ideographic space") << "\u3000住所\u3000"
                                           << "住所";
        // Blanks between non-Latin characters are removed, but a blank between Latin words stays:
        // "住 所 １" becomes "住所１", while "Font Name" is unchanged.
        QTest::newRow("spaced out") << "メ  モ"
                                    << "メモ";
        QTest::newRow("spaced with a full-width digit") << "住 所 １"
                                                        << "住所１";
        QTest::newRow("Latin words keep their blank") << "Font Name"
                                                      << "Font Name";
        QTest::newRow("mixed") << "E-Mail アドレス"
                               << "E-Mail アドレス";
    }
    void labelNamesControl() {
        QFETCH(QString, label);
        QFETCH(QString, name);
        QWidget screen;
        auto* l = new QLabel(label, &screen);
        auto* combo = new QComboBox(&screen);
        combo->setEditable(true);
        // Sets the label's buddy and names both the editable combo and its inner line edit.
        ui::nameByLabel(combo, l);
        QCOMPARE(l->buddy(), combo);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(combo);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(combo->lineEdit()->accessibleName(), name);
    }

    // A form of "label, control" rows: each label names the input to its
    // right, a box inside a frame and the field of a composite box included.
    void formRowsNameTheirControls() {
        QWidget screen;
        auto* grid = new QGridLayout(&screen);
        auto* name = new QLineEdit(&screen);
        auto* code = new QLineEdit(&screen);
        grid->addWidget(new QLabel("顧客名", &screen), 0, 0);
        grid->addWidget(name, 0, 1);
        // A field with no label on its left gets no name, even beside a named one.
        grid->addWidget(code, 0, 2); // beside a named field: no label of its own
        // A frame holding a composite box whose inner field takes the focus.
        auto* frame = new QFrame(&screen);
        auto* box = new QWidget(frame);
        auto* field = new QLineEdit(box);
        // Through the focus proxy, the label's name reaches both the composite box and its inner
        // field, but not the frame that holds them.
        box->setFocusProxy(field);
        auto* drop = new QToolButton(box);
        drop->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(new QLabel("日  付", &screen), 1, 0);
        grid->addWidget(frame, 1, 1);
        auto* time = new QComboBox(&screen);
        grid->addWidget(new QLabel("時間：", &screen), 1, 2);
        grid->addWidget(time, 1, 3);
        // A label showing a value, then a check box with its own caption.
        auto* shown = new QLabel("山田", &screen);
        auto* done = new QCheckBox("済", &screen);
        grid->addWidget(new QLabel("顧客", &screen), 2, 0);
        grid->addWidget(shown, 2, 1);
        grid->addWidget(done, 2, 2);
        ui::nameByLabels(grid);
        QCOMPARE(name->accessibleName(), "顧客名");
        QVERIFY(code->accessibleName().isEmpty());
        QCOMPARE(box->accessibleName(), "日付");
        QCOMPARE(field->accessibleName(), "日付");
        QVERIFY(frame->accessibleName().isEmpty());
        QCOMPARE(time->accessibleName(), "時間");
        QVERIFY(shown->accessibleName().isEmpty());
        QVERIFY(done->accessibleName().isEmpty());
        QCOMPARE(QAccessible::queryAccessibleInterface(done)->text(QAccessible::Name), "済");
    }

    // A field's label stands left of its control in the same row, the
    // control spans the columns asked for and is announced by the label.
    void fieldStandsBesideItsLabel() {
        QWidget screen;
        auto* form = new QGridLayout(&screen);
        auto* name = new QLineEdit(&screen);
        auto* memo = new QLineEdit(&screen);
        // The label goes at the given column and the control at the next one, spanning the count
        // given (default 1): row 1, column 2 puts memo at column 3, spanning 1.
        QLabel* nameLabel = ui::addField(form, 0, 0, QStringLiteral("顧客名："), name, 3);
        ui::addField(form, 1, 2, QStringLiteral("メ  モ"), memo);
        QCOMPARE(nameLabel->parentWidget(), &screen);
        QCOMPARE(nameLabel->buddy(), name);
        QCOMPARE(name->accessibleName(), QStringLiteral("顧客名"));
        QCOMPARE(memo->accessibleName(), QStringLiteral("メモ"));
        int row, column, rows, columns;
        form->getItemPosition(form->indexOf(name), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, columns}), QList<int>({0, 1, 3}));
        form->getItemPosition(form->indexOf(memo), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, columns}), QList<int>({1, 3, 1}));
    }

    void commandButtonIsNamedAndSized() {
        QWidget screen;
        vx::VxCmdBtn* b =
            ui::commandButton(QStringLiteral("cmd登録"), QStringLiteral("登録"), &screen);
        QCOMPARE(b->parentWidget(), &screen);
        QCOMPARE(b->objectName(), QStringLiteral("cmd登録"));
        // kCommandSize is the default minimum size; the explicit QSize below overrides it.
        QCOMPARE(b->minimumSize(), ui::kCommandSize);
        QCOMPARE(ui::commandButton(QStringLiteral("cmd選択"), QStringLiteral("選択"), &screen,
                                   QSize(72, 30))
                     ->minimumSize(),
                 QSize(72, 30));
        QCOMPARE(screen.findChild<vx::VxCmdBtn*>(QStringLiteral("cmd登録")), b);
    }

    void gridLooks_data() {
        QTest::addColumn<bool>("paged");
        QTest::addColumn<bool>("pickList");
        QTest::addColumn<bool>("fixedRows");
        QTest::addColumn<bool>("editable");
        QTest::addColumn<bool>("rowHeadings");
        // paged and pickList are inputs; fixedRows, editable and rowHeadings are the looks
        // expected from them.
        QTest::newRow("all rows") << false << false << false << true << true;
        QTest::newRow("paged") << true << false << true << true << true;
        QTest::newRow("pick list") << false << true << false << false << false;
    }
    // Whole rows are picked one at a time in every grid; a paged grid never
    // sizes its rows one by one, a pick list is only read.
    void gridLooks() {
        QFETCH(bool, paged);
        QFETCH(bool, pickList);
        QWidget screen;
        QStandardItemModel model(3, 2);
        QTableView* grid = ui::workGrid(QStringLiteral("Grid明細"), QStringLiteral("顧客一覧"),
                                        &screen, {paged, pickList, 20});
        grid->setModel(&model);
        QCOMPARE(grid->objectName(), QStringLiteral("Grid明細"));
        QCOMPARE(grid->accessibleName(), QStringLiteral("顧客一覧"));
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 20);
        // QTEST compares against the row's value in the named column.
        QTEST(grid->verticalHeader()->sectionResizeMode(0) == QHeaderView::Fixed, "fixedRows");
        QTEST(grid->editTriggers() != QAbstractItemView::NoEditTriggers, "editable");
        QTEST(!grid->verticalHeader()->isHidden(), "rowHeadings");
        QCOMPARE(grid->horizontalHeader()->stretchLastSection(), pickList);
    }

    // The notice shows only while the read runs, placed before the read
    // starts, and lies over the widget it is shown over.
    void busyNoticeShowsWhileShown() {
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* notice = new ui::BusyNotice(QStringLiteral("lblMsg"),
                                          QStringLiteral("集計中です･････"), &screen);
        auto* grid = new QTableView(&screen);
        layout->addWidget(notice);
        layout->addWidget(grid);
        screen.resize(400, 300);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!notice->isVisible());
        QCOMPARE(notice->alignment(), Qt::AlignCenter);
        // Two rounds check that the notice shows again after its first Shown has hidden it.
        for (int read = 0; read < 2; ++read) {
            // Shown shows the notice while it exists and hides it when it goes out of scope.
            ui::BusyNotice::Shown shown(notice);
            QVERIFY(notice->isVisible());
            // Placed by the layout before the read, not after it.
            QVERIFY(notice->height() > 0);
            // The notice already has a height and sits above the grid, so the layout placed it
            // when it was shown, before any read.
            QVERIFY(notice->geometry().bottom() < grid->geometry().top());
        }
        QVERIFY(!notice->isVisible());

        auto* over = new ui::BusyNotice(QStringLiteral("Msg検索中"),
                                        QStringLiteral("検索中です･･･"), &screen);
        {
            // Given a widget, the notice is centred over it instead of taking a place in the
            // layout.
            ui::BusyNotice::Shown shown(over, grid);
            QVERIFY(over->isVisible());
            QCOMPARE(over->geometry().center(), grid->geometry().center());
        }
        QVERIFY(!over->isVisible());
    }

    // The period's end date speaks as the end of the label's period, and the
    // two dates stand on one line after the label.
    void periodNamesBothDates_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("fromName");
        QTest::newRow("one blank") << QStringLiteral("期 間") << QStringLiteral("期間");
        // Blanks of either width are removed from the start date's name; the end date is named
        // 期間終了 in both rows.
        QTest::newRow("full-width blanks") << QStringLiteral("期　　 間") << QStringLiteral("期間");
    }
    void periodNamesBothDates() {
        QFETCH(QString, caption);
        QWidget screen;
        auto* form = new QGridLayout(&screen);
        auto* from = new QLineEdit(&screen);
        auto* to = new QLineEdit(&screen);
        // The line holds from, a "～" label and to, and is placed one column right of the caption,
        // spanning the count given: (2, 1, 3).
        QHBoxLayout* line = ui::addPeriod(form, 2, 0, caption, from, to, 3);
        QTEST(from->accessibleName(), "fromName");
        QCOMPARE(to->accessibleName(), QStringLiteral("期間終了"));
        QCOMPARE(line->count(), 3);
        QCOMPARE(line->itemAt(0)->widget(), from);
        QCOMPARE(qobject_cast<QLabel*>(line->itemAt(1)->widget())->text(), QStringLiteral("～"));
        QCOMPARE(line->itemAt(2)->widget(), to);
        int row, column, rows, columns;
        form->getItemPosition(form->indexOf(line), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, columns}), QList<int>({2, 1, 3}));
    }

    // A command row's buttons keep the order given and each runs its own
    // command.
    void commandRowRunsEachCommand() {
        QWidget screen;
        auto* row = new QHBoxLayout(&screen);
        ui::addCommands(row, {{"cmd戻る", "戻る"}, {"cmd読込", "読込"}, {"cmd閉じる", "閉じる"}},
                        &screen);
        QStringList ran;
        for (const char* name : {"cmd戻る", "cmd読込", "cmd閉じる"}) {
            // onClick finds the button by object name under the screen and connects the action to
            // it.
            ui::onClick(&screen, QString::fromUtf8(name),
                        [&ran, name] { ran << QString::fromUtf8(name); });
        }
        QStringList order;
        for (int i = 0; i < row->count(); ++i) {
            order << row->itemAt(i)->widget()->objectName();
        }
        QCOMPARE(order, QStringList({"cmd戻る", "cmd読込", "cmd閉じる"}));
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* read = screen.findChild<vx::VxCmdBtn*>(QStringLiteral("cmd読込"));
        QCOMPARE(read->caption(), QStringLiteral("読込"));
        // Only 読込 is clicked, so only its action runs.
        QTest::mouseClick(read, Qt::LeftButton);
        QCOMPARE(ran, QStringList({"cmd読込"}));
    }

    // Commands written once with their keys: every one a button in order, the
    // caption row naming only the keyed ones, and each key pressing its own.
    void keyedCommandsGiveTheirCaptionRow() {
        QWidget screen;
        auto* root = new QVBoxLayout(&screen);
        auto* edit = new QLineEdit(&screen);
        root->addWidget(edit);
        auto* row = new QHBoxLayout;
        root->addLayout(row);
        // An entry without a key still gets a button in order, but no place in the caption row.
        ui::FunctionKeyRow* keys = ui::addKeyedCommands(row,
                                                        {{"cmd戻る", "戻る", Qt::Key_F1},
                                                         {"cmd読込", "読込"},
                                                         {"cmd閉じる", "閉じる", Qt::Key_Escape}},
                                                        &screen);
        root->addWidget(keys);
        QStringList order;
        for (int i = 0; i < row->count(); ++i) {
            order << row->itemAt(i)->widget()->objectName();
        }
        QCOMPARE(order, QStringList({"cmd戻る", "cmd読込", "cmd閉じる"}));
        QCOMPARE(keys->text(), QStringLiteral("F1 戻る  ESC 閉じる"));
        QStringList ran;
        for (const char* name : {"cmd戻る", "cmd読込", "cmd閉じる"}) {
            ui::onClick(&screen, QString::fromUtf8(name),
                        [&ran, name] { ran << QString::fromUtf8(name); });
        }
        screen.show();
        QVERIFY(QTest::qWaitForWindowActive(&screen));
        edit->setFocus();
        // Esc before F1, so the order in ran shows that each key pressed its own button.
        QTest::keyClick(edit, Qt::Key_Escape);
        QTest::keyClick(edit, Qt::Key_F1);
        QCOMPARE(ran, QStringList({"cmd閉じる", "cmd戻る"}));
    }

    void listBoxTyping() {
        QWidget screen;
        QComboBox* typed = ui::listBox(QStringLiteral("cmb担当"), &screen);
        // Passing false makes a pick-only list; without it the list is editable.
        QComboBox* picked = ui::listBox(QStringLiteral("cmbチェック"), &screen, false);
        QCOMPARE(typed->objectName(), QStringLiteral("cmb担当"));
        QVERIFY(typed->isEditable());
        // A typed text is kept as typed, never added to the list.
        QCOMPARE(typed->insertPolicy(), QComboBox::NoInsert);
        QVERIFY(!picked->isEditable());
    }

    // Each of the panel's three hides it; only ﾌﾟﾚﾋﾞｭｰ and 印刷 choose.
    void printChoice_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QList<bool>>("chosen");
        // Index 0 emits chosen(false), index 1 emits chosen(true), and index 2 emits nothing; all
        // three hide the panel.
        QTest::newRow("ﾌﾟﾚﾋﾞｭｰ") << 0 << QList<bool>{false};
        QTest::newRow("印刷") << 1 << QList<bool>{true};
        QTest::newRow("ｷｬﾝｾﾙ") << 2 << QList<bool>{};
    }
    void printChoice() {
        QFETCH(int, index);
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* panel = new ui::PrintChoice(&screen);
        layout->addWidget(panel);
        QList<bool> chosen;
        connect(panel, &ui::PrintChoice::chosen, this, [&](bool print) { chosen << print; });
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QVERIFY(!panel->isVisible());
        panel->show();
        // The three buttons share one object name and are told apart by their Index property.
        const auto buttons = panel->findChildren<vx::VxCmdBtn*>(QStringLiteral("cmd印刷サブ"));
        QCOMPARE(buttons.size(), 3);
        for (auto* b : buttons) {
            if (b->property("Index").toInt() == index) {
                QTest::mouseClick(b, Qt::LeftButton);
            }
        }
        QVERIFY(!panel->isVisible());
        QTEST(chosen, "chosen");
    }

    // A 実行 button speaks what it does, the text beside it, not its caption.
    void textedCommandSpeaksItsText() {
        QWidget screen;
        auto* form = new QGridLayout(&screen);
        vx::VxCmdBtn* run =
            ui::addTextedCommand(form, 1, 0, QStringLiteral("cmd一括削除3"), QStringLiteral("実行"),
                                 QStringLiteral("コード表を削除する"), 3, ui::kWideCommandSize);
        QCOMPARE(run->objectName(), QStringLiteral("cmd一括削除3"));
        QCOMPARE(run->caption(), QStringLiteral("実行"));
        QCOMPARE(run->accessibleName(), QStringLiteral("コード表を削除する"));
        QCOMPARE(run->minimumSize(), ui::kWideCommandSize);
        int row, column, rows, columns;
        form->getItemPosition(form->indexOf(run), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column}), QList<int>({1, 0}));
        auto* text = qobject_cast<QLabel*>(form->itemAtPosition(1, 1)->widget());
        QVERIFY(text);
        QCOMPARE(text->text(), QStringLiteral("コード表を削除する"));
        form->getItemPosition(form->indexOf(text), &row, &column, &rows, &columns);
        QCOMPARE(columns, 3);
    }

    // A dialog's command answers F10 and 閉じる answers Esc by rejecting it,
    // wherever the focus is.
    void dialogCommandsAnswerTheirKeys() {
        QDialog dialog;
        auto* root = new QVBoxLayout(&dialog);
        auto* edit = new QLineEdit(&dialog);
        root->addWidget(edit);
        vx::VxCmdBtn* run =
            ui::addDialogCommands(root, &dialog, QStringLiteral("cmd出力実行"),
                                  QStringLiteral("出力"), QStringLiteral("cmd出力閉じる"));
        int ran = 0;
        connect(run, &vx::VxCmdBtn::Click, this, [&] { ++ran; });
        auto* row = dialog.findChild<ui::FunctionKeyRow*>();
        QVERIFY(row);
        QCOMPARE(row->text(), QStringLiteral("F10 出力  ESC 閉じる"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F10);
        QCOMPARE(ran, 1);
        // F10 clicks the run button but leaves the dialog open.
        QVERIFY(dialog.isVisible());
        QTest::keyClick(edit, Qt::Key_Escape);
        // Esc rejects and hides the dialog without clicking the run button.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ran, 1);
    }
};

QTEST_MAIN(TestScreenKit)
#include "tst_screenkit.moc"
