/*
 * A grid for editing the code master's work table. CodeGridModel sits over wコードマスタ and cleans each
 * edit before the base model writes it: empty text becomes Null, names are cut to the schema's
 * size for sname, and a tick is reduced to true or false. CodeCellDelegate gives the name and
 * count columns a one-line editor, and it turns Enter in a name editor into a commit followed by
 * the nameEntered signal. CodeGrid connects that signal, queued, to its own nameEntered, which
 * moves to the next row's name. A double-click ticks or unticks the row through toggleCheck
 * instead of opening the cell.
 */
#include "masters/codegrid.h"

#include "core/schema.h"
#include "ui/platform.h"

#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLineEdit>

namespace masters {

// The model's columns follow wコードマスタ, with 行番号 passed as the key field. Only the tick, the name
// and the count are listed as editable, and flags strips editing from the row-number and code
// columns again.
CodeGridModel::CodeGridModel(core::db::Database& work, QObject* parent)
    : core::WorkTableModel(work, QStringLiteral("wコードマスタ"),
                           {QStringLiteral("行番号"), QStringLiteral("チェック"),
                            QStringLiteral("code"), QStringLiteral("sname"), QStringLiteral("Cnt")},
                           QStringLiteral("行番号"), parent, Load::Later) {
    // These are display captions only; setData and the column constants still go by position.
    setHeaders({QStringLiteral("行番号"), QStringLiteral("チェック"), QStringLiteral("code"),
                QStringLiteral("名　　　　　称"), QStringLiteral("cnt")});
    setEditableColumns(
        {QStringLiteral("チェック"), QStringLiteral("sname"), QStringLiteral("Cnt")});
}

// The lambda runs once, on the first call, and the size is kept for the process. It returns 0 when
// the schema lists no コードマスタ table or no sname field, and every caller treats 0 as no limit.
int CodeGridModel::nameSize() {
    static const int size = [] {
        if (const auto* t =
                core::schema::find(core::schema::File::Data, QStringLiteral("コードマスタ"))) {
            for (const core::schema::Field& f : t->fields) {
                if (f.name == QStringLiteral("sname")) {
                    return f.size;
                }
            }
        }
        return 0;
    }();
    return size;
}

Qt::ItemFlags CodeGridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = core::WorkTableModel::flags(index);
    // The row number and the code lose both editing and checking even if the base model grants
    // them.
    if (index.isValid() && (index.column() == ColRow || index.column() == ColCode)) {
        f &= ~(Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
    }
    return f;
}

bool CodeGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) {
        return false;
    }
    switch (index.column()) {
    case ColRow:
    case ColCode:
        return false;
    case ColCheck: {
        // In the check-state role only Qt::Checked counts as ticked, so PartiallyChecked unticks
        // the row.
        if (role == Qt::CheckStateRole) {
            return core::WorkTableModel::setData(index, value.toInt() == Qt::Checked, Qt::EditRole);
        }
        QVariant tick;
        QString ignored;
        // A bool is stored as it is. Any other value goes through the storage conversion for
        // Boolean: a failed conversion or a Null result stores false, and anything else stores
        // whether the converted integer is nonzero.
        if (value.typeId() == QMetaType::Bool) {
            tick = value;
        } else if (!core::db::toStorage(core::schema::Boolean, value, &tick, &ignored) ||
                   tick.isNull()) {
            tick = false;
        } else {
            tick = tick.toInt() != 0;
        }
        return core::WorkTableModel::setData(index, tick, Qt::EditRole);
    }
    default:
        break;
    }
    // Outside the tick column, only EditRole writes reach the work table.
    if (role != Qt::EditRole) {
        return false;
    }
    QVariant v = value;
    // An empty cell is stored as Null rather than as an empty string, so an emptied name reads the
    // same as one that was never entered.
    if (v.isNull() || v.toString().isEmpty()) {
        v = QVariant();
    } else if (index.column() == ColName && nameSize() > 0) {
        // The length is counted in code points, not UTF-16 units. For example, with nameSize 20, a
        // 25-character name keeps its first 20 characters, and a character outside the BMP counts
        // as one.
        const QList<uint> ucs = v.toString().toUcs4();
        if (ucs.size() > nameSize()) {
            v = QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), nameSize());
        }
    }
    return core::WorkTableModel::setData(index, v, Qt::EditRole);
}

bool CodeGridModel::toggleCheck(int row) {
    const QModelIndex i = index(row, ColCheck);
    // A Null tick reads as false, so the first toggle on a fresh row ticks it. The write goes
    // through setData, so it uses the same bool path as any other tick.
    return i.isValid() && setData(i, !i.data(Qt::EditRole).toBool(), Qt::EditRole);
}

QWidget* CodeCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                        const QModelIndex& index) const {
    // CodeGrid installs this delegate only on the name and count columns, so every other column
    // only ever meets the name branch or the number branch here.
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (index.column() == ColName) {
        edit->setMaxLength(CodeGridModel::nameSize() > 0 ? CodeGridModel::nameSize() : 32767);
        // The flag is what eventFilter checks, so only name editors take over Enter.
        edit->setProperty("nameColumn", true);
        ui::SetIme(edit, true);
    } else {
        // The count is limited to the 16-bit signed range. A partly typed value such as "-" is
        // still written as text, and an empty one becomes Null in setData.
        edit->setValidator(new QIntValidator(-32768, 32767, edit));
        ui::SetIme(edit, false);
    }
    return edit;
}

void CodeCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::EditRole).toString());
}

void CodeCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                    const QModelIndex& index) const {
    // The text is always passed as a string; the model decides whether it becomes Null or is cut.
    model->setData(index, static_cast<QLineEdit*>(editor)->text(), Qt::EditRole);
}

bool CodeCellDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* editor = qobject_cast<QLineEdit*>(object);
    // Only key presses in name editors are handled here. Count editors and all other events keep
    // the default delegate behaviour.
    if (editor && event->type() == QEvent::KeyPress && editor->property("nameColumn").toBool()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter never reaches the cell: the name is written and the
            // grid goes on to the next row's name.
            emit commitData(editor);
            // The editor is committed and closed before nameEntered is emitted. Because CodeGrid
            // receives that signal queued, the move happens after the editor has gone.
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            emit nameEntered();
            // Returning true keeps the default delegate from also treating Enter as
            // commit-and-close.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

CodeGrid::CodeGrid(QWidget* parent)
    : QTableView(parent) {
    // A double-click ticks the row, so it does not open the cell; typing does.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(false);
    auto* delegate = new CodeCellDelegate(this);
    setItemDelegateForColumn(ColName, delegate);
    setItemDelegateForColumn(ColCnt, delegate);
    // Queued, so the current index changes only once the view has handled closeEditor from the
    // same key press.
    connect(delegate, &CodeCellDelegate::nameEntered, this, &CodeGrid::nameEntered,
            Qt::QueuedConnection);
    // The tick toggles whichever column was double-clicked. Nothing happens when the model is not
    // a CodeGridModel.
    connect(this, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (auto* m = qobject_cast<CodeGridModel*>(model())) {
            m->toggleCheck(i.row());
        }
    });
}

void CodeGrid::setModel(QAbstractItemModel* model) {
    // The widths are applied after the base call, once the header has sections for the new model.
    QTableView::setModel(model);
    setColumnWidth(ColRow, 56);
    setColumnWidth(ColCheck, 64);
    setColumnWidth(ColCode, 48);
    setColumnWidth(ColName, 300);
    setColumnWidth(ColCnt, 60);
}

void CodeGrid::commitPendingEdit() {
    // Outside editing state there is no open editor, so the call does nothing.
    if (state() != QAbstractItemView::EditingState) {
        return;
    }
    // Only the editor at the current index is committed and closed.
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void CodeGrid::nameEntered() {
    const QModelIndex i = currentIndex();
    if (!model() || !i.isValid()) {
        return;
    }
    // On the last row the index stays where it is, so the name column of that row is re-selected.
    const int next = i.row() + 1 < model()->rowCount() ? i.row() + 1 : i.row();
    setCurrentIndex(model()->index(next, ColName));
    setFocus();
}

void CodeGrid::keyPressEvent(QKeyEvent* event) {
    const QModelIndex i = currentIndex();
    // Enter on a name cell that is not being edited moves down just like Enter inside the editor.
    // Every other key keeps the table view's handling.
    if (i.isValid() && i.column() == ColName &&
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        nameEntered();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void CodeGrid::keyboardSearch(const QString&) {
    // Typing never jumps between rows: characters are for the cells.
}

void CodeGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // Japanese input is switched on only while the current cell is a name.
    ui::SetIme(this, current.column() == ColName);
}

} // namespace masters
