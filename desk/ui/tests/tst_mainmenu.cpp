/*
 * Drives the desk's start-up and main menu against test database files, with message boxes
 * scripted. The process ender is replaced so that ending the program records a status instead of
 * exiting. TestScreen stands in for real screens, and its closeEvent writes to both databases so
 * the tests can see that screens close before the databases do. init resets the screen manager and
 * screen history before each test because both are process-wide singletons; cleanup shuts the core
 * down again.
 */
#include <QAccessible>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QTest>

#include "controls/button/vxcmdbtn.h"
#include "core/lookups.h"
#include "core/schema.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "ui/deskapp.h"
#include "ui/frmmainmenu.h"
#include "ui/platform.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

namespace {

// A screen that notes its own closing, as real screens run their logic,
// and writes to both databases on the way, as the desk writes its calls back.
class TestScreen : public QWidget {
public:
    explicit TestScreen(QStringList* log)
        : log_(log) {}

protected:
    void closeEvent(QCloseEvent* e) override {
        // Null once the core has shut a database, and then the && chain attempts no write and logs
        // "no".
        auto* dataFile = core::dataDb();
        auto* work = core::workDb();
        const bool written =
            dataFile && work &&
            dataFile->execute(
                "insert into 着信履歴 (日付, code, 名称) values (?, 0, ?)",
                {QDateTime(QDate(2026, 12, 11), QTime(9, 0, log_->size())), objectName()}) &&
            work->execute("delete * from w着信表示");
        *log_ << objectName() + QStringLiteral(" closed, written: ") +
                     (written ? QStringLiteral("yes") : QStringLiteral("no"));
        e->accept();
    }

private:
    QStringList* log_;
};

} // namespace

class TestMainMenu : public QObject {
    Q_OBJECT
    QStringList log_;
    // -1 means the process ender was never called.
    int ended_ = -1;

private slots:
    void init() {
        ui::MessageBoxes::script();
        ui::processEnder() = [this](int status) { ended_ = status; };
        ended_ = -1;
        log_.clear();
        // clear also drops the factories, so each test registers its own screens.
        ui::screens().clear();
        core::screenHistory().clear();
    }
    void cleanup() {
        ui::MessageBoxes::unscript();
        core::shutDown();
    }

    void menuOffersOnlyBuiltScreens() {
        TestFiles files;
        // Only FrmCti is registered; the test below expects 顧客管理 enabled and 保守 and 統計 disabled,
        // as the header says unregistered screens are not offered.
        ui::screens().registerScreen("FrmCti", [this] { return new TestScreen(&log_); });
        std::unique_ptr<ui::FrmMainMenu> menu;
        // startDesk returns 0 on success and hands over the menu through the out-pointer.
        QCOMPARE(ui::startDesk(files.paths, &menu), 0);
        QCOMPARE(menu->windowTitle(), "RBCTI Pro");
        QCOMPARE(menu->findChild<QLabel*>("LblVersion")->text(), " Ver " + core::schema::kVersion);
        const QList<QPair<const char*, const char*>> buttons = {
            {"cmdコード表", "コード表"}, {"cmd顧客", "顧客"}, {"cmd顧客管理", "顧客管理"},
            {"cmd着信一覧", "着信一覧"}, {"cmd保守", "保守"}, {"cmd統計", "統計"},
            {"cmd閉じる", "閉じる"}};
        for (const auto& [name, caption] : buttons) {
            auto* b = menu->findChild<vx::VxCmdBtn*>(QString::fromUtf8(name));
            QVERIFY2(b, name);
            QCOMPARE(b->caption(), QString::fromUtf8(caption));
            // Announced as a push button by its caption.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(b);
            QCOMPARE(a->role(), QAccessible::PushButton);
            QCOMPARE(a->text(QAccessible::Name), QString::fromUtf8(caption));
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(menu.get())->text(QAccessible::Name),
                 "RBCTI Pro");
        QVERIFY(menu->findChild<vx::VxCmdBtn*>("cmd顧客管理")->isEnabled());
        QVERIFY(!menu->findChild<vx::VxCmdBtn*>("cmd保守")->isEnabled());
        QVERIFY(!menu->findChild<vx::VxCmdBtn*>("cmd統計")->isEnabled());
        QVERIFY(menu->findChild<vx::VxCmdBtn*>("cmd閉じる")->isEnabled());
        QVERIFY(core::dataDb() && core::workDb());
    }

    void openingAScreenPushesAndReuses() {
        TestFiles files;
        int made = 0;
        ui::screens().registerScreen("FrmCti", [&] {
            ++made;
            return new TestScreen(&log_);
        });
        std::unique_ptr<ui::FrmMainMenu> menu;
        QCOMPARE(ui::startDesk(files.paths, &menu), 0);
        auto* open = menu->findChild<vx::VxCmdBtn*>("cmd顧客管理");
        open->DoClick();
        QWidget* desk = ui::screens().loaded("FrmCti");
        QVERIFY(desk && desk->isVisible());
        // The first push is the opener's object name, the menu's.
        QCOMPARE(core::screenHistory().entry(0), "FrmMainMenu");
        // Minimized so the second click can show that show clears the state.
        desk->showMinimized();
        open->DoClick(); // again: the same window, brought back, pushed again
        // The factory ran once: the second click reused the loaded window.
        QCOMPARE(made, 1);
        QCOMPARE(ui::screens().loaded("FrmCti"), desk);
        QVERIFY(!(desk->windowState() & Qt::WindowMinimized));
        QCOMPARE(core::screenHistory().entry(1), "FrmMainMenu");
        // A POP from the screen history shows the form through the manager.
        QCOMPARE(core::screenHistory().FormHistory("POP", "FrmCti"), std::optional<bool>(true));
    }

    void closingTheMenuClosesEverythingInOrder() {
        TestFiles files;
        for (const char* name : {"FrmCti", "FrmHosyu", "FrmCodeMaster"}) {
            ui::screens().registerScreen(name, [this] { return new TestScreen(&log_); });
        }
        std::unique_ptr<ui::FrmMainMenu> menu;
        QCOMPARE(ui::startDesk(files.paths, &menu), 0);
        // Opened in the order Cti, CodeMaster, Hosyu; the expected log is that order reversed.
        ui::screens().open("FrmCti", menu.get());
        ui::screens().open("FrmCodeMaster", menu.get());
        ui::screens().open("FrmHosyu", menu.get());
        menu->findChild<vx::VxCmdBtn*>("cmd閉じる")->DoClick();
        // Last opened first, each with the databases still open.
        QCOMPARE(log_,
                 (QStringList{"FrmHosyu closed, written: yes", "FrmCodeMaster closed, written: yes",
                              "FrmCti closed, written: yes"}));
        // Both databases are shut only after every screen has closed, and the ender got status 0.
        QVERIFY(!core::dataDb() && !core::workDb());
        QCOMPARE(ended_, 0);
        // What they wrote while closing is in the file.
        QCOMPARE(files.data()
                     ->scalar("select count(*) from 着信履歴 where 名称 like 'Frm*' and code = 0")
                     .toInt(),
                 3);
    }

    void aDatabaseThatCannotBeOpenedEndsTheStart() {
        TestFiles files;
        // Without the data file the start fails: status 1, no menu, one box naming the file, and
        // the file is not created again.
        QVERIFY(QFile::remove(files.paths.dataDb));
        std::unique_ptr<ui::FrmMainMenu> menu;
        QCOMPARE(ui::startDesk(files.paths, &menu), 1);
        QVERIFY(!menu);
        const auto asked = ui::MessageBoxes::asked();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().text.contains("RbCtiData2K.mdb"), qPrintable(asked.first().text));
        QVERIFY(!QFileInfo::exists(files.paths.dataDb));
    }
};

QTEST_MAIN(TestMainMenu)
#include "tst_mainmenu.moc"
