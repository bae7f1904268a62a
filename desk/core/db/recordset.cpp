/*
 * Implements the two kinds of record set over a Database. A snapshot streams rows from one engine
 * cursor and moves backward by rewinding and stepping forward again. A dynaset reads the row
 * identities its statement yields once, keeps them in order, and fetches the current row by
 * identity when a field is first read. AddNew and Edit buffer values per column, already in
 * storage form, until update() writes an INSERT, or an UPDATE checked against the row version
 * column when the table has one. Every error is kept on the record set and also reported to the
 * database. Database::openRecordset registers each Impl with its database, and the Impl's
 * destructor removes it again.
 */
#include "core/db/recordset_impl.h"
#include "core/fold.h"
#include "core/messages.h"
#include "core/schema.h"

namespace core::db {

// ---------------------------------------------------------------- impl

Recordset::Impl::~Impl() {
    // The database keeps a set of its attached record sets; removing this one here means the
    // database never reaches a freed Impl.
    if (db) {
        db->recordsets_.remove(this);
    }
}

// Cuts the record set off from its database. With db null, every public call behaves as on a
// closed record set, and the destructor leaves the database's set alone.
void Recordset::Impl::detach() {
    cursor.reset();
    db = nullptr;
    hasRow = false;
    keys.clear();
}

// Keeps the message on the record set and, while it is attached, on the database as well;
// returning false lets callers end with return fail(...).
bool Recordset::Impl::fail(const QString& message) {
    error = message;
    if (db) {
        db->setError(message);
    }
    return false;
}

// The second setError replaces the one that fail() made, so the database also records the engine's
// error kind. It needs db to be non-null.
bool Recordset::Impl::failFromBackend() {
    Backend* b = backendOf(*db);
    fail(b->lastError());
    db->setError(b->lastError(), b->lastErrorKind());
    return false;
}

// A call refused before it reached the engine: the statement kind.
Status Recordset::Impl::refuse(Recordset::Impl* d, const QString& message) {
    // d is null when the record set was never opened; the returned Status carries the message
    // either way.
    if (d) {
        d->fail(message);
    }
    return Status(ErrorKind::Statement, message);
}

// Looks names up first in byName, which caches every spelling asked for, misses included as -1, so
// a repeated name is folded only once. byKey maps folded names to column indexes.
int Recordset::Impl::indexOf(const QString& name) const {
    if (auto it = byName.constFind(name); it != byName.constEnd()) {
        return *it;
    }
    const int i = byKey.value(fold::key(name), -1);
    byName.insert(name, i);
    return i;
}

// The database translates the statement into tr. The column names and declared types are read
// next, and then the cursor steps onto the first row, so fields can be read at once.
bool Recordset::Impl::openSnapshot(const QString& jet) {
    cursor = db->query(jet, params, &tr);
    if (!cursor) {
        return fail(db->lastError());
    }
    const int n = cursor->columnCount();
    for (int i = 0; i < n; ++i) {
        Column c;
        c.name = cursor->columnName(i);
        c.key = fold::key(c.name);
        c.type = cursor->columnType(i);
        columns << c;
        // When two columns fold to the same key, lookups by name reach the first of them.
        if (!byKey.contains(c.key)) {
            byKey.insert(c.key, i);
        }
    }
    // atBof is set only on opening, and it is true only when the statement gave no rows.
    stepSnapshot();
    atBof = !hasRow;
    return error.isEmpty();
}

// rowNumber counts the successful steps since the last rewind, so it is the 1-based number of the
// current row; a step past the end leaves it at the row count. A step that stops on an engine
// error, rather than at the end, is reported as a failure.
void Recordset::Impl::stepSnapshot() {
    hasRow = cursor->step();
    if (hasRow) {
        ++rowNumber;
    } else if (cursor->failed()) {
        failFromBackend();
    }
}

// Leaves hasRow as it was, so each caller steps afterwards to land on a row.
void Recordset::Impl::rewind() {
    cursor->rewind();
    rowNumber = 0;
}

// The statement must translate to one base table with a key-set query. Without them the result is
// refused as not updatable.
bool Recordset::Impl::openDynaset(const QString& jet) {
    if (!db->translate(jet, &tr)) {
        return fail(db->lastError());
    }
    if (tr.baseTable.isEmpty() || tr.keysetSql.isEmpty()) {
        return fail(QStringLiteral("この問い合わせの結果は更新できません"));
    }
    // "main" is the database's own file and is reached without a prefix; any other schema is the
    // alias of an attached file.
    const QString schemaAlias = tr.baseSchema == QLatin1String("main") ? QString() : tr.baseSchema;
    const auto* info = db->tableInfo(schemaAlias, tr.baseTable);
    if (!info) {
        return fail(QStringLiteral("テーブル %1 がありません").arg(tr.baseTable));
    }
    table = info->name;
    tableRef = (schemaAlias.isEmpty() ? QString() : schemaAlias + QLatin1Char('.')) +
               schema::quoteIdent(table);
    columns = info->columns;
    for (int i = 0; i < columns.size(); ++i) {
        byKey.insert(columns[i].key, i);
    }
    // -1 when the table has no row version column; update() then writes without the version check.
    versionColumn = byKey.value(fold::key(schema::kRowVersion), -1);
    // The whole key set is read now, in statement order. Rows that others add or delete later do
    // not change it.
    auto ks = backendOf(*db)->query(tr.keysetSql, params);
    if (!ks) {
        return failFromBackend();
    }
    while (ks->step()) {
        keys << ks->value(0).toLongLong();
    }
    if (ks->failed()) {
        failFromBackend();
    }
    pos = 0;
    // For example, keys {17, 4, 9} put pos 0 on row 17, with atBof false.
    atBof = keys.isEmpty();
    return error.isEmpty();
}

// Fetches the current row by its identity only on the first read after a move, because every move
// clears rowLoaded. The row always gets one slot per column, so past the end, or for a row no
// longer in the table, every value reads as Null.
void Recordset::Impl::loadRow() {
    if (rowLoaded) {
        return;
    }
    row = QVector<QVariant>(columns.size());
    rowLoaded = true;
    if (!db || pos >= keys.size()) {
        return;
    }
    Backend* b = backendOf(*db);
    QStringList names;
    for (const Column& c : columns) {
        names << schema::quoteIdent(c.name);
    }
    auto st = b->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(names.join(QStringLiteral(", ")), tableRef, b->syntax().rowId()),
                       {keys[pos]});
    if (st && st->step()) {
        // Copies no more values than both the statement and the column list have, converting each
        // from its stored form.
        const int n = std::min<int>(st->columnCount(), int(columns.size()));
        for (int i = 0; i < n; ++i) {
            row[i] = fromStorage(columns[i].type, st->value(i));
        }
    }
}

// ---------------------------------------------------------------- recordset

Recordset::Recordset() = default;
Recordset::Recordset(std::unique_ptr<Impl> impl)
    : d(std::move(impl)) {}
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

bool Recordset::isOpen() const {
    return d && d->db;
}

// bof is true for a closed record set, or for one that opened empty; moving never sets it.
bool Recordset::bof() const {
    return !d || !d->db || d->atBof;
}

// A snapshot is past its end when its last step found no row. A dynaset is past its end when pos
// has reached the key count: with 3 keys, pos 3 is eof.
bool Recordset::eof() const {
    if (!d || !d->db) {
        return true;
    }
    if (d->kind == Kind::Snapshot) {
        return !d->hasRow;
    }
    return d->pos >= d->keys.size();
}

// Every move drops a pending AddNew or Edit together with its buffered values, as cancelUpdate()
// does.
void Recordset::moveFirst() {
    if (!d || !d->db) {
        return;
    }
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    if (d->kind == Kind::Snapshot) {
        d->rewind();
        d->stepSnapshot();
    } else {
        d->pos = 0;
        d->rowLoaded = false;
    }
}

void Recordset::moveLast() {
    if (!d || !d->db) {
        return;
    }
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    if (d->kind == Kind::Dynaset) {
        // An empty key set leaves pos at 0, which is also eof.
        d->pos = d->keys.isEmpty() ? 0 : d->keys.size() - 1;
        d->rowLoaded = false;
        return;
    }
    // A snapshot streams: walk to the end and step back onto the last row.
    qint64 last = d->rowNumber;
    // Example: with three rows and the cursor on row 1, last becomes 1, 2 and then 3 as the loop
    // steps to the end, and after the rewind three steps land on row 3. An empty result leaves
    // last at 0 and no row.
    while (d->hasRow) {
        last = d->rowNumber;
        d->stepSnapshot();
    }
    d->rewind();
    for (qint64 i = 0; i < last; ++i) {
        d->stepSnapshot();
    }
}

void Recordset::movePrevious() {
    if (!d || !d->db) {
        return;
    }
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    if (d->kind == Kind::Dynaset) {
        if (d->pos > 0) {
            --d->pos;
            d->rowLoaded = false;
        }
        return;
    }
    // Stepping back on a stream means rewinding and stepping forward target times. On row 3 the
    // target is 2. Past the end of three rows rowNumber is still 3, so the last row is reached. On
    // row 1 a target of 0 is raised to 1, so the cursor stays on the first row.
    const qint64 target = d->hasRow ? d->rowNumber - 1 : d->rowNumber;
    d->rewind();
    for (qint64 i = 0; i < std::max<qint64>(target, 1); ++i) {
        d->stepSnapshot();
    }
}

// A bookmark is the row identity as decimal text. Snapshots, and a position past the end, give an
// empty one.
QByteArray Recordset::bookmark() const {
    if (!d || !d->db || d->kind != Kind::Dynaset || d->pos >= d->keys.size()) {
        return {};
    }
    return QByteArray::number(d->keys[d->pos]);
}

bool Recordset::setBookmark(const QByteArray& bookmark) {
    if (!d || !d->db || d->kind != Kind::Dynaset) {
        return false;
    }
    bool ok = false;
    const qint64 key = bookmark.toLongLong(&ok);
    // A bookmark that does not parse, or whose row is not in this key set, is refused. The search
    // is linear in the number of keys.
    const qsizetype at = ok ? d->keys.indexOf(key) : -1;
    if (at < 0) {
        return d->fail(QStringLiteral("無効な Bookmark です。"));
    }
    d->pos = at;
    d->rowLoaded = false;
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    return true;
}

void Recordset::moveNext() {
    if (!d || !d->db) {
        return;
    }
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    if (d->kind == Kind::Snapshot) {
        if (d->hasRow) {
            d->stepSnapshot();
        }
    } else if (d->pos < d->keys.size()) {
        ++d->pos;
        d->rowLoaded = false;
    }
}

bool Recordset::hasField(const QString& name) const {
    return d && d->indexOf(name) >= 0;
}

QStringList Recordset::fieldNames() const {
    QStringList out;
    if (d) {
        for (const Column& c : d->columns) {
            out << c.name;
        }
    }
    return out;
}

QVector<Column> Recordset::columns() const {
    return d ? d->columns : QVector<Column>();
}

QVariant Recordset::field(const QString& name) const {
    if (!d || !d->db) {
        return QVariant();
    }
    const int i = d->indexOf(name);
    if (i < 0) {
        d->fail(QStringLiteral("項目 %1 がありません").arg(name));
        return QVariant();
    }
    // While adding or editing, buffered values are read back converted. In Add mode a column not
    // yet set reads as Null; in Edit mode it falls through to the current row.
    if (d->mode != Impl::Mode::None) {
        if (auto it = d->buffer.constFind(i); it != d->buffer.constEnd()) {
            return fromStorage(d->columns[i].type, *it);
        }
        if (d->mode == Impl::Mode::Add) {
            return QVariant();
        }
    }
    if (d->kind == Kind::Snapshot) {
        if (!d->hasRow) {
            d->fail(QStringLiteral("現在のレコードがありません"));
            return QVariant();
        }
        const QVariant v = d->cursor->value(i);
        // A column type of 0, meaning no declared type (as for an expression), returns the
        // engine's value unconverted.
        return d->columns[i].type ? fromStorage(d->columns[i].type, v) : v;
    }
    d->loadRow();
    return d->row.value(i);
}

// Returns the value in the form it has in storage. A dynaset's row is kept converted, so it is
// turned back through toStorage; a conversion error there yields an invalid value.
QVariant Recordset::storedValue(int column) const {
    if (!d || !d->db || column < 0 || column >= d->columns.size()) {
        return QVariant();
    }
    if (d->kind == Kind::Snapshot) {
        return d->hasRow ? d->cursor->value(column) : QVariant();
    }
    // Dynaset rows are kept converted; hand back what is stored.
    d->loadRow();
    QVariant stored;
    QString err;
    toStorage(d->columns[column].type, d->row.value(column), &stored, &err);
    return stored;
}

// Only dynasets are writable. The position stays where it is while the new row is being filled.
bool Recordset::addNew() {
    if (!d || !d->db || d->kind != Kind::Dynaset) {
        return Impl::refuse(d.get(), QStringLiteral("このレコードセットは更新できません")).ok();
    }
    d->mode = Impl::Mode::Add;
    d->buffer.clear();
    return true;
}

bool Recordset::edit() {
    if (!d || !d->db || d->kind != Kind::Dynaset) {
        return Impl::refuse(d.get(), QStringLiteral("このレコードセットは更新できません")).ok();
    }
    if (eof()) {
        // Any earlier edit ends here, so the update() that follows refuses.
        d->mode = Impl::Mode::None;
        return Impl::refuse(d.get(), QStringLiteral("現在のレコードがありません")).ok();
    }
    d->mode = Impl::Mode::Edit;
    d->buffer.clear();
    d->expectedVersion = QVariant();
    if (d->versionColumn >= 0) {
        // The version of the row as this record set read it, which is what
        // its caller has seen.
        d->loadRow();
        d->expectedVersion = d->row.value(d->versionColumn);
    }
    return true;
}

// Lets the caller replace the version that edit() read with the one it showed the user, so that
// update() also refuses a change made between showing the row and editing it. It has effect only
// in Edit mode.
void Recordset::expectVersion(const QVariant& shown) {
    if (d && d->mode == Impl::Mode::Edit) {
        d->expectedVersion = shown;
    }
}

bool Recordset::setField(const QString& name, const QVariant& value) {
    if (!d || !d->db) {
        return false;
    }
    if (d->mode == Impl::Mode::None) {
        return d->fail(
            QStringLiteral("AddNew または Edit の前に %1 に書き込もうとしました").arg(name));
    }
    const int i = d->indexOf(name);
    if (i < 0) {
        return d->fail(QStringLiteral("項目 %1 がありません").arg(name));
    }
    QVariant stored;
    QString err;
    // Values are converted to storage form here, so a bad value fails in setField and never
    // reaches update().
    if (!toStorage(d->columns[i].type, value, &stored, &err)) {
        return d->fail(QStringLiteral("%1: %2").arg(d->columns[i].name, err));
    }
    // A later setField on the same column replaces the earlier value.
    d->buffer.insert(i, stored);
    return true;
}

void Recordset::cancelUpdate() {
    if (d) {
        d->mode = Impl::Mode::None;
        d->buffer.clear();
    }
}

Status Recordset::update() {
    if (!d || !d->db) {
        return Impl::refuse(d.get(), QStringLiteral("レコードセットが閉じています"));
    }
    if (d->mode == Impl::Mode::None) {
        return Impl::refuse(d.get(), QStringLiteral("AddNew または Edit をせずに Update しました"));
    }
    QList<int> cols = d->buffer.keys();
    // The buffer's key order is not defined. Sorting by column index gives the same statement text
    // for the same set of columns: columns 5 and 2 are always written as column 2, then column 5.
    std::sort(cols.begin(), cols.end());
    QStringList names, marks;
    QVariantList values;
    for (int i : cols) {
        names << schema::quoteIdent(d->columns[i].name);
        marks << QStringLiteral("?");
        values << d->buffer.value(i);
    }
    QString sql;
    if (d->mode == Impl::Mode::Add) {
        // An AddNew with nothing set inserts a row of defaults.
        sql = cols.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(d->tableRef)
                             : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                   .arg(d->tableRef, names.join(", "), marks.join(", "));
    } else {
        // An Edit that set nothing writes nothing and succeeds.
        if (cols.isEmpty()) {
            d->mode = Impl::Mode::None;
            return {};
        }
        QStringList sets;
        for (const QString& n : names) {
            sets << n + QStringLiteral(" = ?");
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                  .arg(d->tableRef, sets.join(", "), backendOf(*d->db)->syntax().rowId());
        values << d->keys.value(d->pos);
        if (d->versionColumn >= 0) {
            // coalesce makes a Null version equal 0, which is also what a Null expectedVersion
            // gives through toLongLong(), so a row that was never versioned still matches.
            sql += QStringLiteral(" AND coalesce(%1, 0) = ?")
                       .arg(schema::quoteIdent(d->columns[d->versionColumn].name));
            values << d->expectedVersion.toLongLong();
        }
    }
    Backend* b = backendOf(*d->db);
    if (d->mode == Impl::Mode::Add) {
        qint64 key = 0;
        if (Status st = b->insert(sql, values, &key); !st) {
            d->failFromBackend();
            return st;
        }
        // The new identity goes at the end of the key set, so moveLast() reaches the added row;
        // the current position does not move.
        d->keys << key;
        d->atBof = false;
    } else {
        qint64 changes = 0;
        if (Status st = b->exec(sql, values, &changes); !st) {
            d->failFromBackend();
            return st;
        }
        if (changes == 0 && d->versionColumn >= 0) {
            // Changed (or deleted) by another desk since it was shown: the
            // edit stays in the buffer, nothing is written.
            const QString message = catalogueMessage(QStringLiteral("データベース"),
                                                     QStringLiteral("他端末変更"), d->table)
                                        ->text;
            d->error = message;
            d->db->setError(message, ErrorKind::Changed);
            return Status(ErrorKind::Changed, message);
        }
    }
    // The current row is read again from the table at its next access, so it shows what was
    // written.
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    d->rowLoaded = false;
    return {};
}

Status Recordset::remove() {
    if (!d || !d->db || d->kind != Kind::Dynaset) {
        return Impl::refuse(d.get(), QStringLiteral("このレコードセットは更新できません"));
    }
    if (eof()) {
        return Impl::refuse(d.get(), QStringLiteral("現在のレコードがありません"));
    }
    Backend* b = backendOf(*d->db);
    qint64 changes = 0;
    if (Status st = b->exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(d->tableRef, b->syntax().rowId()),
            {d->keys[d->pos]}, &changes);
        !st) {
        d->failFromBackend();
        return st;
    }
    // The row stays in the key set as a gap: reading it gives Nulls, as a
    // deleted row does, until the cursor moves on.
    d->rowLoaded = false;
    d->mode = Impl::Mode::None;
    d->buffer.clear();
    return {};
}

bool Recordset::findFirst(const QString& criteria) {
    if (!d || !d->db) {
        return false;
    }
    // noMatch is set before any work, so every failure also reports no match.
    d->noMatch = true;
    Translated crit;
    if (!d->db->translate(criteria, &crit)) {
        return d->fail(d->db->lastError());
    }
    Backend* b = backendOf(*d->db);
    if (d->kind == Kind::Dynaset) {
        // The criteria run against the base table. Among the hits, the first one in key-set order
        // wins, whatever order the engine returns them in: keys {17, 4, 9} with hits {9, 4} give
        // pos 1.
        auto st = b->query(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                               .arg(b->syntax().rowId(), d->tableRef, crit.sql),
                           {});
        if (!st) {
            return d->failFromBackend();
        }
        QSet<qint64> hits;
        while (st->step()) {
            hits.insert(st->value(0).toLongLong());
        }
        for (qsizetype i = 0; i < d->keys.size(); ++i) {
            if (hits.contains(d->keys[i])) {
                d->pos = i;
                d->rowLoaded = false;
                d->noMatch = false;
                break;
            }
        }
        return !d->noMatch;
    }
    // A snapshot finds the row's position in the same statement, then steps to it.
    const QString sql = QStringLiteral("SELECT jet_n FROM (SELECT row_number() OVER () AS jet_n, "
                                       "jet_rows.* FROM (%1) AS jet_rows) AS jet_numbered"
                                       " WHERE %2 LIMIT 1")
                            .arg(d->tr.sql, crit.sql);
    // The record set's statement runs again with its own parameters, numbering its rows with
    // row_number() in the order it yields them. The criteria then filter the numbered rows, and
    // jet_n of the first match is that row's 1-based position.
    auto st = b->query(sql, d->params);
    if (!st) {
        return d->failFromBackend();
    }
    qint64 n = 0;
    if (st->step()) {
        n = st->value(0).toLongLong();
    }
    // The counting cursor is released before the record set's own cursor is stepped again.
    st.reset();
    // Without a match the cursor stays where it was.
    if (n <= 0) {
        return false;
    }
    // For n = 4, the rewind and four steps land on the fourth row.
    d->rewind();
    for (qint64 i = 0; i < n; ++i) {
        d->stepSnapshot();
    }
    d->noMatch = !d->hasRow;
    return d->hasRow;
}

bool Recordset::noMatch() const {
    return !d || d->noMatch;
}

void Recordset::close() {
    // Destroying the Impl runs its destructor, which leaves the database's set; lastError() then
    // reports the record set as not open.
    d.reset();
}

QString Recordset::lastError() const {
    return d ? d->error : QStringLiteral("レコードセットが開いていません");
}

// ---------------------------------------------------------------- opening

Recordset Database::openRecordset(const QString& sqlOrTable, Recordset::Kind kind,
                                  const QVariantList& params) {
    auto impl = std::make_unique<Recordset::Impl>();
    impl->kind = kind;
    impl->params = params;
    // On a closed database db stays null, so the record set acts closed and lastError() gives this
    // message.
    if (!isOpen()) {
        impl->error = QStringLiteral("データベースが閉じています");
        setError(impl->error);
        return Recordset(std::move(impl));
    }
    impl->db = this;
    // Registered before opening; if opening fails, it is taken out again below.
    recordsets_.insert(impl.get());
    QString jet = sqlOrTable;
    const QString trimmed = sqlOrTable.trimmed();
    // A single word that names a table opens all of that table's rows; anything containing a space
    // is taken as a statement.
    if (!trimmed.contains(QLatin1Char(' ')) && hasTable(trimmed)) {
        jet = QStringLiteral("select * from [%1]").arg(trimmed);
    }
    // Clearing the database's last error means a successful open leaves no message from an earlier
    // call.
    error_.clear();
    if (kind == Recordset::Kind::Snapshot) {
        impl->openSnapshot(jet);
    } else {
        impl->openDynaset(jet);
    }
    if (!impl->error.isEmpty()) {
        // A record set that failed to open is empty and refuses every edit.
        recordsets_.remove(impl.get());
        impl->cursor.reset();
        impl->db = nullptr;
        impl->keys.clear();
        impl->hasRow = false;
    }
    return Recordset(std::move(impl));
}

} // namespace core::db
