#include "lists/calllistnuisance.h"

#include "calldesk/nuisanceview.h"
#include "callerid/nuisance.h"
#include "core/db/database.h"
#include "core/pagedtablemodel.h"
#include "core/startup.h"

#include <QTableView>
#include <memory>

namespace desk {
namespace {

// The moments of the log's flagged calls, read again when the flags or the
// list change.
struct FlaggedCalls {
    int generation = -1;
    QSet<QDateTime> moments;
    const QSet<QDateTime>& current() {
        callerid::NuisanceFlags& flags = callerid::NuisanceFlags::shared();
        if (generation != flags.generation()) {
            generation = flags.generation();
            moments = core::dataDb() ? flags.flaggedCalls(*core::dataDb()) : QSet<QDateTime>();
        }
        return moments;
    }
};

} // namespace

void addCallListNuisance(QTableView* grid, core::PagedTableModel* model) {
    auto calls = std::make_shared<FlaggedCalls>();
    // A fresh read may hold calls logged since, and another desk may have
    // flagged a number: both are looked at again.
    QObject::connect(model, &QAbstractItemModel::modelReset, grid, [calls] {
        if (core::dataDb()) {
            callerid::NuisanceFlags::shared().reload(*core::dataDb());
        }
        calls->generation = -1;
    });
    grid->setItemDelegate(new NuisanceRowDelegate(
        [calls, model](int row) {
            return calls->current().contains(
                model->value(row, QStringLiteral("日付時間")).toDateTime());
        },
        grid));
    addNuisanceMenu(
        grid, [model](int row) { return callListNumber(*model, row); },
        [calls] { calls->generation = -1; });
}

QString callListNumber(const core::PagedTableModel& model, int row) {
    const QVariant moment = model.value(row, QStringLiteral("日付時間"));
    if (moment.isNull() || !core::dataDb()) {
        return {};
    }
    const QVariant n = core::dataDb()->scalar(
        QStringLiteral("select 電話番号 from 着信履歴 where 日付 = ?"), {moment});
    return n.isNull() ? QString() : n.toString();
}

} // namespace desk
