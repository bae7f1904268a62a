// The customer list's printing: the print panel frm印刷選択, the list report
// and the address labels. Both outputs print the ticked rows only: a user
// who ticks three customers expects three labels.

#include "lists/frmkokyakulist.h"

#include "lists/customerlist.h"

#include "core/settings.h"
#include "core/startup.h"
#include "lists/report/layout.h"
#include "lists/report/output.h"
#include "lists/report/preview.h"
#include "lists/rptkokyaku.h"
#include "lists/rpttack2601.h"
#include "lists/tackform2601.h"
#include "ui/showmsg.h"

#include <QDate>
#include <QFrame>
#include <QRadioButton>

namespace desk {
namespace {

// With print the document goes to the printer; otherwise it opens in the preview window.
void output(const report::Document& doc, QWidget* owner, bool print) {
    if (print) {
        report::printDocument(doc, owner, false);
    } else {
        report::Preview::open(doc);
    }
}

} // namespace

void FrmKokyakuList::TogglePrintPanel() {
    frm印刷選択_->setHidden(!frm印刷選択_->isHidden());
}

// Options exist only for the two label choices, indexes 0 and 2; for a list choice, or none,
// nothing opens.
void FrmKokyakuList::PrintOptions() {
    if (opt印刷_[0]->isChecked() || opt印刷_[2]->isChecked()) {
        TackForm2601::open();
    }
}

// Nothing is printed or previewed without a tick, counted straight from w顧客マスタ. Indexes 0 and 2
// are labels, 1 and 3 the list, and the first two only preview. The panel closes afterwards, even
// when no choice is checked.
void FrmKokyakuList::StartPrinting() {
    const bool ticked =
        core::workDb()
            ->scalar(QStringLiteral("select count(*) from w顧客マスタ where チェック = True"))
            .toInt() > 0;
    if (!ticked) {
        ui::ShowMsg(QStringLiteral("行指定"), QStringLiteral("指定なし"));
        return;
    }
    if (opt印刷_[0]->isChecked()) {
        ExecTackPrn(false);
    } else if (opt印刷_[1]->isChecked()) {
        SetPrnData(false);
    } else if (opt印刷_[2]->isChecked()) {
        ExecTackPrn(true);
    } else if (opt印刷_[3]->isChecked()) {
        SetPrnData(true);
    }
    frm印刷選択_->hide();
}

// The ticked rows fill the list report, which is given the era setting and today's date; a read
// failure ends it with no output.
void FrmKokyakuList::SetPrnData(bool print) {
    report::Rows rows;
    QString error;
    if (!report::readRows(*core::workDb(), CustomerList::tickedRows(), &rows, &error)) {
        return;
    }
    output(report::layOut(Rpt顧客一覧(core::settings().年号, QDate::currentDate()), rows,
                          report::defaultPrinterPaper()),
           this, print);
}

// Labels take two steps: fillLabelRows fills wタックシール印刷 from the ticked rows, and that whole table
// is then laid out as labels. Either failure ends it with no output.
void FrmKokyakuList::ExecTackPrn(bool print) {
    if (!fillLabelRows(*core::workDb(), CustomerList::tickedRows())) {
        return;
    }
    report::Rows rows;
    QString error;
    if (!report::readRows(*core::workDb(), QStringLiteral("select * from wタックシール印刷 "),
                          &rows, &error)) {
        return;
    }
    output(report::layOut(RptTack2601(), rows), this, print);
}

} // namespace desk
