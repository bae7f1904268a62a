#pragma once
// The call list's side of nuisance flags: rows of flagged callers in red
// and a row menu that flags or unflags the caller of a row. The list's work
// table holds no number, so a row's number is read from the log by the
// call's moment.

#include <QString>

class QTableView;

namespace core {
class PagedTableModel;
}

namespace desk {

void addCallListNuisance(QTableView* grid, core::PagedTableModel* model);
// The number of a row's call as the log holds it; empty when the call is
// gone from the log.
QString callListNumber(const core::PagedTableModel& model, int row);

} // namespace desk
