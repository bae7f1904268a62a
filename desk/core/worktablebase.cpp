/*
 * Shared base of the work-table grid models: it keeps the table name, the chosen columns, the row
 * ids and per-column headings, formats and edit rights, and answers Qt's model calls from them.
 * Stored rows come through storedRow() and are converted with db::fromStorage for reading. An edit
 * is converted with db::toStorage, written to the table by rowid, kept through keepStored() and
 * announced with dataChanged. Field names are compared by their fold::key everywhere.
 */
#include "core/worktablebase.h"

#include "core/fold.h"
#include "core/schema.h"

namespace core {

WorkTableBase::WorkTableBase(db::Database& db, const QString& table, const QStringList& columns,
                             QObject* parent)
    : QAbstractTableModel(parent)
    , db_(db)
    , table_(table)
    , wanted_(columns) {}

// With no requested columns, every field is taken in table order; otherwise the requested ones in
// requested order. A name the table lacks is dropped, and a name listed twice gives two columns.
void WorkTableBase::columnsFromDefinition() {
    const db::TableDef def = db_.tableDef(table_);
    columns_.clear();
    auto add = [this](const db::FieldDef& f) {
        columns_ << db::Column{f.name, fold::key(f.name), f.type, f.size};
    };
    for (const db::FieldDef& f : def.fields()) {
        if (wanted_.isEmpty()) {
            add(f);
        }
    }
    for (const QString& name : wanted_) {
        for (const db::FieldDef& f : def.fields()) {
            if (fold::key(f.name) == fold::key(name)) {
                add(f);
            }
        }
    }
}

void WorkTableBase::setHeaders(const QStringList& headers) {
    headers_ = headers;
    // Headings may be fewer than columns; headerData fills the rest with field names.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

void WorkTableBase::setEditableColumns(const QStringList& fields) {
    // Only stored: flags() reads the list at each call.
    editable_ = fields;
}

void WorkTableBase::setDisplayFormat(const QString& field,
                                     std::function<QString(const QVariant&)> format) {
    // Keyed by folded name to match columns_[].key in data(); the dataChanged is sent only when
    // there are rows, since index(-1, ...) would be invalid.
    formats_.insert(fold::key(field), std::move(format));
    if (rowCount() > 0) {
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
    }
}

int WorkTableBase::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rowIds_.size());
}

int WorkTableBase::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString WorkTableBase::fieldName(int column) const {
    return columns_.value(column).name;
}

int WorkTableBase::columnOf(const QString& field) const {
    const QString key = fold::key(field);
    for (int i = 0; i < columns_.size(); ++i) {
        if (columns_[i].key == key) {
            return i;
        }
    }
    // -1 when absent, which value() relies on to return an invalid QVariant.
    return -1;
}

int WorkTableBase::fieldType(int column) const {
    return columns_.value(column).type;
}

QVariant WorkTableBase::value(int row, const QString& field) const {
    const int c = columnOf(field);
    // An unknown field never reaches storedRow(); a null row pointer also gives an invalid
    // QVariant.
    const QVector<QVariant>* values = c < 0 ? nullptr : storedRow(row);
    if (!values) {
        return QVariant();
    }
    return db::fromStorage(fieldType(c), values->at(c));
}

QVariant WorkTableBase::data(const QModelIndex& index, int role) const {
    if (!index.isValid() ||
        (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::CheckStateRole)) {
        return QVariant();
    }
    const QVector<QVariant>* values = storedRow(index.row());
    if (!values) {
        return QVariant();
    }
    const int type = fieldType(index.column());
    const QVariant v = db::fromStorage(type, values->at(index.column()));
    // A Boolean column shows only its check box: the display role gives nothing, and the check
    // state comes from the value, true being Checked.
    if (type == schema::Boolean) {
        if (role == Qt::CheckStateRole) {
            return v.toBool() ? Qt::Checked : Qt::Unchecked;
        }
        return role == Qt::EditRole ? v : QVariant();
    }
    if (role == Qt::DisplayRole) {
        if (auto f = formats_.constFind(columns_[index.column()].key); f != formats_.constEnd()) {
            // A Null value shows as an empty string and is never passed to the format.
            return v.isNull() ? QString() : (*f)(v);
        }
        return v;
    }
    return role == Qt::EditRole ? v : QVariant();
}

bool WorkTableBase::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= rowIds_.size() ||
        !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable))) {
        return false;
    }
    QVariant v = value;
    if (role == Qt::CheckStateRole) {
        // Anything but Qt::Checked is stored as false.
        v = value.toInt() == Qt::Checked;
    } else if (role != Qt::EditRole) {
        return false;
    }
    QVariant stored;
    if (!db::toStorage(fieldType(index.column()), v, &stored, &error_)) {
        return false;
    }
    if (!db_.execute(QStringLiteral("update [%1] set [%2] = ? where rowid = ?")
                         .arg(table_, columns_[index.column()].name),
                     {stored, rowIds_[index.row()]})) {
        error_ = db_.lastError();
        return false;
    }
    // The cached row changes only after the table write succeeds, so the grid never shows a value
    // the table lacks.
    keepStored(index.row(), index.column(), stored);
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
    return true;
}

QVariant WorkTableBase::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (o == Qt::Vertical) {
        // 1-based row numbers: section 0 shows 1.
        return section + 1;
    }
    return section < headers_.size() ? headers_[section] : fieldName(section);
}

Qt::ItemFlags WorkTableBase::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (!index.isValid()) {
        return f;
    }
    for (const QString& e : editable_) {
        if (fold::key(e) == columns_[index.column()].key) {
            // An editable Boolean column gets a tick box; any other editable column is edited as
            // text.
            f |= fieldType(index.column()) == schema::Boolean ? Qt::ItemIsUserCheckable
                                                              : Qt::ItemIsEditable;
        }
    }
    return f;
}

} // namespace core
