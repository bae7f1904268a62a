// The telephone numbers of the customer panel.

#include "calldesk/frmcti.h"
#include "calldesk/frmcti_p.h"

#include "core/db/database.h"
#include "callerid/decoder.h"
#include "core/paths.h"
#include "core/schema.h"
#include "ui/showmsg.h"
#include "core/worktablemodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <functional>

using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace desk {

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
        if (core::workDb()) {
            for (Recordset rs = workDb().openRecordset(QStringLiteral("select * from w電話名称"));
                 !rs.eof(); rs.moveNext()) {
                const QString name = text(rs.field(QStringLiteral("sname")));
                if (!name.isEmpty()) {
                    combo->addItem(name);
                }
            }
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
    core::db::Transaction tx(workDb());
    core::db::Status st = workDb().execute(QStringLiteral("delete * from w電話番号"));
    for (int i = 0; st && i < 10; ++i) {
        st = workDb().execute(QStringLiteral("insert into w電話番号 (電話名称) values (null)"));
    }
    if (st) {
        st = tx.commit();
    }
    ui::reportFailure(st);
    refreshNumbers();
}

void FrmCti::ReadTelName() {
    // The names' pick list is refilled whole or left as it was.
    core::db::Transaction tx(workDb());
    core::db::Status st = workDb().execute(QStringLiteral("delete * from w電話名称"));
    if (st) {
        st = workDb().execute(
            QStringLiteral(
                "insert into w電話名称 select sname from コードマスタ in '%1' where kcode = "
                "'電話名称' order by code;")
                .arg(
                    QString(core::paths().dataDb).replace(QLatin1Char('\''), QLatin1String("''"))));
    }
    if (st) {
        st = tx.commit();
    }
    ui::reportFailure(st);
}

void FrmCti::Read電話番号() {
    const QString name = cmb顧客名_->currentText();
    if (name.isEmpty() || txt顧客コード_->text().isEmpty()) {
        return;
    }
    core::db::Transaction tx(workDb());
    core::db::Status st = workDb().execute(QStringLiteral("delete * from w電話番号"));
    int rows = 0;
    // Every stored number's version is kept, also beyond the ten shown: a
    // grid row of the same phone name stands for it when stored.
    QHash<QString, QVariant> versions;
    for (Recordset rs = dataDb().openRecordset(
             QStringLiteral("select * from 電話番号 where 名称 = ?"), Kind::Snapshot, {name});
         st && !rs.eof(); rs.moveNext()) {
        const QVariant label = rs.field(QStringLiteral("電話名称"));
        const QVariant number = rs.field(QStringLiteral("電話番号"));
        versions.insert(numberKey(text(label), text(number)),
                        rs.hasField(core::schema::kRowVersion) ? rs.field(core::schema::kRowVersion)
                                                               : QVariant());
        if (rows < 10) {
            st = workDb().execute(
                QStringLiteral("insert into w電話番号 (電話名称, 電話番号) values (?, ?)"),
                {label, number});
            ++rows;
        }
    }
    const qint32 code = txt顧客コード_->text().toInt();
    if (shown_.code != code) {
        shown_ = {code, {}, {}};
    }
    shown_.numbers = versions;
    for (; st && rows < 10; ++rows) {
        st = workDb().execute(QStringLiteral("insert into w電話番号 (電話名称) values (null)"));
    }
    if (st) {
        st = tx.commit();
    }
    ui::reportFailure(st);
    refreshNumbers();
}

void FrmCti::Entry電話番号() {
    // Numbers stored under code 0 would belong to no customer.
    if (noCustomerCode()) {
        return;
    }
    std::vector<std::pair<QString, QString>> rows;
    for (Recordset row = workDb().openRecordset(QStringLiteral("select * from w電話番号"));
         !row.eof(); row.moveNext()) {
        rows.emplace_back(text(row.field(QStringLiteral("電話名称"))),
                          text(row.field(QStringLiteral("電話番号"))));
    }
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
    QHash<QString, QVariant> versions;
    for (Recordset rs = dataDb().openRecordset(
             QStringLiteral("select * from 電話番号 where 名称 = ?"), Kind::Snapshot, {name});
         !rs.eof(); rs.moveNext()) {
        versions.insert(numberKey(text(rs.field(QStringLiteral("電話名称"))),
                                  text(rs.field(QStringLiteral("電話番号")))),
                        rs.hasField(core::schema::kRowVersion) ? rs.field(core::schema::kRowVersion)
                                                               : QVariant());
    }
    return versions;
}

core::db::Status FrmCti::entryNumbers(qint32 code, const QString& name,
                                      const std::vector<std::pair<QString, QString>>& rows,
                                      int firstNo, const ShownRows* shown) {
    if (code == 0) {
        return {};
    }
    // Rows this save writes count as shown at the version it leaves them
    // at: two grid rows of one phone name end as one row, as before.
    QHash<QString, QVariant> expected;
    if (shown) {
        expected = shown->numbers;
    }
    int counter = firstNo;
    for (const auto& [label, number] : rows) {
        // A withheld or public call's marker is no number of the customer's:
        // stored, every such call would be taken for this customer.
        if (number.isEmpty() || callerid::isMarker(number)) {
            continue;
        }
        // A row without a phone name is matched by its number, so that it is
        // not added again at every registration.
        Recordset rs =
            label.isEmpty()
                ? dataDb().openRecordset(
                      QStringLiteral("select * from 電話番号 where code = ? and 名称 = ? "
                                     "and (電話名称 is null or 電話名称 = '') and 電話番号 = ?"),
                      Kind::Dynaset, {code, name, number})
                : dataDb().openRecordset(
                      QStringLiteral(
                          "select * from 電話番号 where code = ? and 名称 = ? and 電話名称 = ?"),
                      Kind::Dynaset, {code, name, label});
        const QString key = numberKey(label, number);
        const bool wasShown = shown && expected.contains(key);
        const bool existed = rs.isOpen() && !rs.eof();
        if (existed) {
            rs.edit();
            if (shown) {
                // A stored row of this name the panel did not show was
                // added by another desk since: it is not written over.
                if (!wasShown) {
                    return core::db::Status(core::db::ErrorKind::Changed, QStringLiteral("他の端末が変更しました"));
                }
                rs.expectVersion(expected.value(key));
            }
        } else {
            // A row the panel showed that is gone now was deleted or
            // renamed by another desk: it does not come back.
            if (wasShown) {
                return core::db::Status(core::db::ErrorKind::Changed, QStringLiteral("他の端末が変更しました"));
            }
            rs = dataDb().openRecordset(QStringLiteral("電話番号"), Kind::Dynaset);
            rs.addNew();
        }
        rs.setField(QStringLiteral("code"), code);
        rs.setField(QStringLiteral("no"), counter);
        rs.setField(QStringLiteral("名称"), name);
        rs.setField(QStringLiteral("電話名称"), label);
        rs.setField(QStringLiteral("電話番号"), number);
        if (core::db::Status st = rs.update(); !st) {
            return st;
        }
        if (shown) {
            expected.insert(key, existed ? rs.field(core::schema::kRowVersion) : QVariant(0));
        }
        ++counter;
    }
    return {};
}

void FrmCti::DeleteLine電話番号() {
    // The row and the customer are taken before asking: a call may fill
    // the panel and the grid with its own caller while the box is open.
    const Seen s = seen();
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定された電話番号"))) {
        return;
    }
    if (!s.name.isEmpty() &&
        ui::reportFailure(dataDb().execute(
            QStringLiteral("delete * from 電話番号 where 名称 = ? and 電話番号 = ?"),
            {s.name, s.gridNumber}))) {
        return; // the number stays, in the file and in the grid
    }
    // The grid now shows another caller's numbers: none of them goes.
    if (callCameSince(s)) {
        return;
    }
    // The grid row of a number gone from the file; a work table that
    // refuses shows the row until the grid is next read.
    (void)workDb().execute(QStringLiteral("delete * from w電話番号 where 電話番号 = ?"),
                           {s.gridNumber});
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
