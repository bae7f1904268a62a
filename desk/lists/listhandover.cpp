/*
 * Moves between a list and the main menu through the shared screen history and hand-over record:
 * menuWithHandOver pushes the list's name and fills the record from the current row, and
 * backFromList pops that name and closes the list.
 */
#include "lists/listhandover.h"

#include "core/handover.h"
#include "core/lookups.h"
#include "ui/screens.h"

#include <QWidget>

namespace desk {

void menuWithHandOver(QWidget* list, const std::function<QVariant(const QString& field)>& field) {
    core::screenHistory().push(list->objectName());
    core::HandOver& h = core::handOver();
    h.HandOverCode = 0;
    // Call time and name are written only when present, so a missing field leaves the record's
    // earlier value in place.
    if (const QVariant when = field(QStringLiteral("日付時間")); !when.isNull()) {
        h.HandOverCallTime = when.toDateTime();
    }
    if (const QVariant code = field(QStringLiteral("code"));
        !code.isNull() && !code.toString().isEmpty()) {
        h.HandOverCode = code.toInt();
    }
    if (const QVariant name = field(QStringLiteral("名称")); !name.isNull()) {
        h.HandOverName = name.toString();
    }
    list->repaint();
    ui::Screens::showMainMenu();
}

void backFromList(QWidget* list) {
    if (!core::screenHistory().pop(list->objectName())) {
        return;
    }
    // Fewer than two open windows means the list is alone, so the call desk is shown before it
    // closes.
    if (ui::screens().openWindows().size() < 2) {
        ui::screens().show(QStringLiteral("FrmCti"));
    }
    list->close();
}

} // namespace desk
