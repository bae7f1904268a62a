/*
 * Sets the application-wide Japanese font and starts the desk: core start-up, then the main menu,
 * shown and handed to the caller through `menu`.
 */
#include "ui/deskapp.h"

#include "controls/common/vxcommon.h"
#include "core/startup.h"
#include "ui/frmmainmenu.h"
#include "ui/screens.h"
#include "ui/showmsg.h"

#include <QApplication>
#include <QFont>

namespace ui {

void installJapaneseFonts() {
    vx::common::installFontSubstitutes();
    QFont base(QStringLiteral("IPAPGothic"));
    base.setPointSize(10);
    QApplication::setFont(base);
}

int startDesk(const core::Paths& paths, std::unique_ptr<FrmMainMenu>* menu) {
    QString error;
    // On failure the error text is shown as a warning, status 1 is returned and `menu` is left
    // untouched.
    if (!core::startUp(paths, &error)) {
        showNotice(QStringLiteral("RBCTI Pro"), error, core::MsgStyle::Warning);
        return 1;
    }
    screens().connectHistory();
    *menu = std::make_unique<FrmMainMenu>();
    (*menu)->show();
    return 0;
}

} // namespace ui
