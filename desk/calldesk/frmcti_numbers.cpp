// The telephone numbers of the customer panel.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"

#include "calldesk/customernumbers.h"

#include "callerid/decoder.h"
#include "core/db/database.h"
#include "core/paths.h"
#include "core/worktablemodel.h"
#include "ui/showmsg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <functional>

namespace desk {
namespace {

CustomerNumbers numbers() {
    return CustomerNumbers(workDb(), dataDb(), core::paths().dataDb);
}

} // namespace

// The phone-name column edits with a drop-down over w電話名称 that also
// takes typed names.
namespace {

class PhoneNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex&) const override {
        auto* combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("DD電話名称"));
        combo->setEditable(true);
        if (core::workDb() && core::dataDb()) {
            combo->addItems(numbers().labels());
        }
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }
};

// The number column: the operator's typed value, once saved, is checked.
// Numbers the desk writes itself (a withheld caller's "999999", an
// unregistered caller's short number) are not the operator's and are not.
class NumberDelegate : public QStyledItemDelegate {
public:
    NumberDelegate(std::function<void(int row)> typed, QObject* parent)
        : QStyledItemDelegate(parent)
        , typed_(std::move(typed)) {}
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        const QVariant before = index.data(Qt::EditRole);
        QStyledItemDelegate::setModelData(editor, model, index);
        if (index.data(Qt::EditRole) != before) {
            typed_(index.row());
        }
    }

private:
    std::function<void(int row)> typed_;
};

} // namespace

void FrmCti::setUpNumbersGrid() {
    grid電話番号_->setItemDelegateForColumn(0, new PhoneNameDelegate(grid電話番号_));
    // Checked once the editor has closed, not while it commits: the check
    // may ask a box and empty the cell.
    grid電話番号_->setItemDelegateForColumn(
        1, new NumberDelegate(
               [this](int row) { QTimer::singleShot(0, this, [this, row] { numberCheck(row); }); },
               grid電話番号_));
}

void FrmCti::refreshNumbers() {
    numbersModel_->refresh();
}

// ------------------------------------------------------------------ numbers

void FrmCti::Clear電話番号() {
    ui::reportFailure(numbers().clear());
    refreshNumbers();
}

void FrmCti::ReadTelName() {
    // The names' pick list is refilled whole or left as it was.
    ui::reportFailure(numbers().readLabels());
}

void FrmCti::Read電話番号() {
    const QString name = cmb顧客名_->currentText();
    if (name.isEmpty() || txt顧客コード_->text().isEmpty()) {
        return;
    }
    QHash<QString, QVariant> versions;
    const core::db::Status st = numbers().read(name, &versions);
    const qint32 code = txt顧客コード_->text().toInt();
    if (shown_.code != code) {
        shown_ = {code, {}, {}};
    }
    shown_.numbers = versions;
    ui::reportFailure(st);
    refreshNumbers();
}

void FrmCti::Entry電話番号() {
    // Numbers stored under code 0 would belong to no customer.
    if (noCustomerCode()) {
        return;
    }
    const CustomerNumbers::Rows rows = numbers().gridRows();
    // The numbers are stored together or not at all.
    core::db::Transaction tx(dataDb());
    core::db::Status st =
        entryNumbers(txt顧客コード_->text().toInt(), cmb顧客名_->currentText(), rows, 1);
    if (st) {
        st = tx.commit();
    }
    ui::reportFailure(st);
}

QHash<QString, QVariant> FrmCti::numberVersions(const QString& name) {
    return numbers().versions(name);
}

core::db::Status FrmCti::entryNumbers(qint32 code, const QString& name,
                                      const std::vector<std::pair<QString, QString>>& rows,
                                      int firstNo, const ShownRows* shown) {
    return numbers().store(code, name, rows, firstNo, shown ? &shown->numbers : nullptr);
}

void FrmCti::DeleteLine電話番号() {
    // The row and the customer are taken before asking: a call may fill
    // the panel and the grid with its own caller while the box is open.
    const Seen s = seen();
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定された電話番号"))) {
        return;
    }
    if (!s.name.isEmpty() && ui::reportFailure(numbers().deleteStored(s.name, s.gridNumber))) {
        return; // the number stays, in the file and in the grid
    }
    // The grid now shows another caller's numbers: none of them goes.
    if (callCameSince(s)) {
        return;
    }
    // The grid row of a number gone from the file; a work table that
    // refuses shows the row until the grid is next read.
    (void)numbers().deleteGridRow(s.gridNumber);
    refreshNumbers();
}

void FrmCti::TelMov() {
    const int row = currentListRow();
    if (row < 0) {
        return;
    }
    const QString number = text(listModel_->value(row, QStringLiteral("電話番号")));
    if (callerid::isMarker(number)) {
        return;
    }
    for (int i = 0; i < numbersModel_->rowCount(); ++i) {
        if (text(numbersModel_->value(i, QStringLiteral("電話番号"))).isEmpty()) {
            numbersModel_->setData(numbersModel_->index(i, 1), number);
            return;
        }
    }
}

void FrmCti::numberCheck(int row) {
    if (row < 0 || row >= numbersModel_->rowCount()) {
        return;
    }
    QString number = text(numbersModel_->value(row, QStringLiteral("電話番号")));
    const int calls = callsTaken_;
    if (number.contains(QLatin1Char('-'))) {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    QStringLiteral("電話番号には - を使用しないで下さい"));
        // A call taken in while the notice was open has refilled the grid.
        if (callsTaken_ != calls) {
            return;
        }
        number.clear();
        numbersModel_->setData(numbersModel_->index(row, 1), QVariant());
    }
    if (!number.isEmpty() && number.size() < 7) {
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    QStringLiteral("電話番号には市外局番を必ず付けて下さい"));
        if (callsTaken_ != calls) {
            return;
        }
        numbersModel_->setData(numbersModel_->index(row, 1), QVariant());
    }
}

} // namespace desk
