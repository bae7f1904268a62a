// FrmTyakusinList: reading the log into the list, deleting ticked calls,
// printing the list.

#include "lists/frmtyakusinlist.h"

#include "lists/calllist.h"

#include "calldesk/datebox.h"
#include "core/pagedtablemodel.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startup.h"
#include "lists/report/layout.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "lists/rpttyakusin.h"
#include "ui/showmsg.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTableView>

namespace desk {

CallList FrmTyakusinList::list() {
    // A new CallList over the work and data databases on every call; the form keeps no list object
    // of its own.
    return CallList(*core::workDb(), *core::dataDb(), core::paths().dataDb);
}

void FrmTyakusinList::readCalls(const CallFilter& filter) {
    // The notice is shown before and hidden after the read, whether or not the read succeeded.
    showBusy(true);
    ui::reportFailure(list().read(filter)); // undone whole: the list stays as it was
    model_->refresh();
    showBusy(false);
    // With rows, the first becomes current and the grid takes focus; an empty result sends focus
    // back to the name box.
    if (model_->rowCount() > 0) {
        setCurrentRow(0);
        grid明細_->setFocus();
    } else {
        cmb顧客名_->setFocus();
    }
}

void FrmTyakusinList::Read着信履歴() {
    // Only when both ends are empty is the period defaulted to the month ending today, such as the
    // 16th of last month to the 15th; one empty end is passed on as it is.
    if (dt開始_->isEmpty() && dt終了_->isEmpty()) {
        const QDate t = today()();
        dt終了_->setDate(t);
        dt開始_->setDate(t.addMonths(-1).addDays(1));
    }
    CallFilter f;
    f.name = cmb顧客名_->currentText();
    f.from = dt開始_->date();
    f.to = dt終了_->date();
    f.staff = cmb担当_->currentText();
    readCalls(f);
}

void FrmTyakusinList::Read着信履歴条件付() {
    CallFilter f;
    f.name = cmb顧客名検索_->currentText();
    f.from = dt開始検索_->date();
    f.to = dt終了検索_->date();
    f.staff = cmb担当検索_->currentText();
    f.用件1 = cmb用件1検索_->currentText();
    f.用件2 = cmb用件2検索_->currentText();
    f.memo = txt用件メモ検索_->text();
    const QString done = cmbチェック検索_->currentText();
    // An empty choice sets no condition on ticks, and any text other than kCheckedCalls counts as
    // unchecked.
    if (!done.isEmpty()) {
        f.done = done == kCheckedCalls ? CallFilter::Done::Checked : CallFilter::Done::Unchecked;
    }
    readCalls(f);
}

void FrmTyakusinList::Delete着信履歴() {
    if (model_->rowCount() == 0) {
        return;
    }
    const bool ticked = list().anyTicked();
    // The current row moves to the top before any message, whether or not anything is ticked.
    setCurrentRow(0);
    if (!ticked) {
        ui::ShowMsg(QStringLiteral("行指定"), QStringLiteral("指定なし"));
        cmb顧客名_->setFocus();
        return;
    }
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定された着信履歴"))) {
        return;
    }
    ui::reportFailure(list().deleteTicked()); // none of them went
    // The list is read again with the main view's conditions, even when it last came from the
    // search panel.
    Read着信履歴();
}

void FrmTyakusinList::SetPrnData(bool print) {
    CallPrintParams& p = callPrintParams();
    // The heading takes the main view's conditions, while the rows are whatever the work table
    // holds from the last read.
    p.periodStart = dt開始_->text();
    p.periodEnd = dt終了_->text();
    p.startDate = dt開始_->date();
    p.endDate = dt終了_->date();
    p.staff = cmb担当_->currentText();
    p.customer = cmb顧客名_->currentText();
    report::Rows rows;
    QString error;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const bool read = report::readRows(*core::workDb(), QStringLiteral("w着信履歴"), &rows, &error);
    // The cursor is restored before the check, so a failed read puts it back too and then neither
    // prints nor previews.
    QGuiApplication::restoreOverrideCursor();
    if (!read) {
        return;
    }
    report::Document doc = report::layOut(Rpt着信履歴(p, core::settings().年号, today()()), rows,
                                          report::defaultPrinterPaper());
    if (print) {
        report::printDocument(doc, this, false);
    } else {
        report::Preview::open(std::move(doc));
    }
}

} // namespace desk
