/*
 * The main menu window. It makes one command button per entry of a fixed table, each opening its
 * screen through screens(), plus a close button, laid out two per row. Closing the menu closes the
 * other screens, shuts the core down and ends the process.
 */
#include "ui/frmmainmenu.h"

#include "core/schema.h"
#include "core/startup.h"
#include "ui/accessible.h"
#include "ui/platform.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QVBoxLayout>

namespace ui {
namespace {

struct MenuEntry {
    const char* button;
    const char* caption;
    const char* screen;
};
// Each entry holds the button's object name, its caption and the screen name passed to screens();
// screenOf maps the first column to the third.
constexpr MenuEntry kEntries[] = {
    {"cmd顧客管理", "顧客管理", "FrmCti"}, {"cmd着信一覧", "着信一覧", "FrmTyakusinList"},
    {"cmd顧客", "顧客", "FrmKokyakuList"}, {"cmdコード表", "コード表", "FrmCodeMaster"},
    {"cmd保守", "保守", "FrmHosyu"},       {"cmd統計", "統計", "FrmTokei"},
};

} // namespace

QString FrmMainMenu::screenOf(const QString& buttonName) {
    for (const MenuEntry& e : kEntries) {
        // Linear search; a name not in the table gives an empty string.
        if (buttonName == QString::fromUtf8(e.button)) {
            return QString::fromUtf8(e.screen);
        }
    }
    return {};
}

FrmMainMenu::FrmMainMenu(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmMainMenu"));
    setWindowTitle(QStringLiteral("RBCTI Pro"));
    ui::nameWindow(this);
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    int i = 0;
    for (const MenuEntry& e : kEntries) {
        vx::VxCmdBtn* b = addButton(QString::fromUtf8(e.button), QString::fromUtf8(e.caption));
        const QString screen = QString::fromUtf8(e.screen);
        // A screen that is not built yet is not offered.
        b->setEnabled(screens().available(screen));
        connect(b, &vx::VxCmdBtn::Click, this, [this, screen] { screens().open(screen, this); });
        // Two columns: entry i goes to row i/2, column i%2. The sixth entry (i=5) sits at row 2,
        // column 1, and the close button (i=6) at row 3, column 0.
        grid->addWidget(b, i / 2, i % 2);
        ++i;
    }
    vx::VxCmdBtn* close = addButton(QStringLiteral("cmd閉じる"), QStringLiteral("閉じる"));
    connect(close, &vx::VxCmdBtn::Click, this, &QWidget::close);
    grid->addWidget(close, i / 2, i % 2);
    layout->addLayout(grid);
    auto* version = named(new QLabel(QStringLiteral(" Ver ") + core::schema::kVersion, this),
                          QStringLiteral("LblVersion"));
    version->setAlignment(Qt::AlignRight);
    layout->addWidget(version);
    resize(360, 280);
}

vx::VxCmdBtn* FrmMainMenu::addButton(const QString& name, const QString& caption) {
    auto* b = ui::commandButton(name, caption, this, QSize(150, 48));
    b->setFontSize(12);
    return b;
}

void FrmMainMenu::closeEvent(QCloseEvent* e) {
    // A close event that arrives once shutdown has begun is accepted without running the shutdown
    // again.
    if (closing_) {
        e->accept();
        return;
    }
    closing_ = true;
    // The windows first, so that each one's closing logic (the desk writes
    // its new calls back into the log) still finds the databases open; then
    // the data database, then the work database.
    screens().closeAllBut(this);
    // The screens are closed before the core is shut down, so that their own closing still finds
    // the databases open.
    core::shutDown();
    e->accept();
    // Ends the process through processEnder. The flag stays set in case a replaced ender returns.
    EndWindowProcess(this);
}

} // namespace ui
