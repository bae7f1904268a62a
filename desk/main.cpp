// PrjTelban: the caller-ID customer desk.

#include "calldesk/frmcti.h"
#include "calldesk/tray.h"
#include "care/frmhosyu.h"
#include "care/retention.h"
#include "core/datadirlock.h"
#include "core/settings.h"
#include "core/startup.h"
#include "lists/frmkokyakulist.h"
#include "lists/frmtyakusinlist.h"
#include "masters/frmcodemaster.h"
#include "stats/frmtokei.h"
#include "ui/deskapp.h"
#include "ui/frmmainmenu.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RBCTI Pro"));
    ui::installJapaneseFonts();
    ui::screens().registerScreen(QStringLiteral("FrmCti"), [] { return new desk::FrmCti; });
    ui::screens().registerScreen(QStringLiteral("FrmHosyu"), [] { return new care::FrmHosyu; });
    ui::screens().registerScreen(QStringLiteral("FrmTyakusinList"),
                                 [] { return new desk::FrmTyakusinList; });
    ui::screens().registerScreen(QStringLiteral("FrmKokyakuList"),
                                 [] { return new desk::FrmKokyakuList; });
    ui::screens().registerScreen(QStringLiteral("FrmCodeMaster"),
                                 [] { return new masters::FrmCodeMaster; });
    ui::screens().registerScreen(QStringLiteral("FrmTokei"), [] { return new stats::FrmTokei; });
    std::unique_ptr<ui::FrmMainMenu> menu;
    const core::Paths paths =
        core::Paths::resolve(QCoreApplication::applicationDirPath(), QDir::homePath());
    // A packaged install makes the user's data directory on the first start.
    if (QString error; !core::prepareDataDir(paths, &error)) {
        ui::showNotice(QStringLiteral("RBCTI Pro"), error, core::MsgStyle::Warning);
        return 1;
    }
    // While the desk runs, a restore from outside it refuses to replace the
    // data file; the lock goes with the process.
    const auto inUse =
        core::DataDirLock::tryLock(paths.dataDir, core::DataDirLock::Mode::Shared, nullptr);
    const int status = ui::startDesk(paths, &menu);
    if (status != 0) {
        return status;
    }
    // Where the desktop has a tray, the program shows there whether it takes calls.
    desk::DeskTray tray;
    // Old calls go once a day: now, and at each midnight while the program runs.
    care::RetentionSchedule retention([] { return core::dataDb(); },
                                      [] { return core::settings().履歴自動削除; });
    retention.start();
    return app.exec();
}
