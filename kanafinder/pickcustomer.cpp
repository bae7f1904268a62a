#include "kanafinder/pickcustomer.h"

#include "core/paths.h"
#include "kanafinder/clsgojuren.h"
#include "ui/showmsg.h"

#include <QWidget>

namespace kanafinder {

std::optional<QString> pickCustomer(QWidget* caller,
                                    const std::function<void(const QString& why)>& tell) {
    // One finder per use; it opens the files itself by path.
    ClsGojuren finder;
    finder.setPcDataFile(core::paths().dataDb);
    finder.setPcWorkFile(core::paths().workDb);
    const bool shown = finder.FormShow();
    // The finder's window has no owner.
    if (caller != nullptr) {
        caller->activateWindow();
    }
    if (!shown) {
        if (tell) {
            tell(finder.lastError());
        } else {
            ui::showNotice(QStringLiteral("顧客参照"), finder.lastError(), core::MsgStyle::Warning);
        }
        return std::nullopt;
    }
    finder.SetRetVal();
    return finder.pccode();
}

} // namespace kanafinder
