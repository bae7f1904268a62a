#pragma once
// The Jet dialect that the screens write, read and written out in the SQL of
// the engine beneath: #date# literals, TOP n, "delete * from", [bracketed]
// and folded names, True/False, '&', "in '<file>'" external tables, Jet's
// by-name "insert into T select * from S", and the folded comparison,
// ordering and like() of text. Values still travel as '?' parameters. What
// differs between engines is asked of the context's Syntax.
//
// Two meanings of the old engine need more than a change of spelling: a
// yes/no field was never Null there, so in conditions a Null one tests as
// False (and a stored -1 as True); and '&' reads Null as an empty text.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/db/backend.h"

namespace core::dialect {

// What the translator needs to know of the database it translates for.
class Context {
public:
    virtual ~Context() = default;
    // Canonical spelling of a table or field name, matched folded; empty when unknown.
    virtual QString canonicalName(const QString& name) const = 0;
    // Schema alias under which the database file at path is attached; empty
    // with *error set when it cannot be.
    virtual QString attach(const QString& path, QString* error) = 0;
    // Fields of a table, in order; schema empty for the main database.
    virtual QStringList columnsOf(const QString& schema, const QString& table) const = 0;
    // The type code of a field: as it is in one of the given tables (schema,
    // table), or, with no tables given, in every table that has a field of
    // that name; -1 when unknown or not the same everywhere.
    virtual int fieldType(const QString& field,
                          const QList<std::pair<QString, QString>>& tables) const = 0;
    // How the engine beneath spells what differs.
    virtual const db::Syntax& syntax() const = 0;
};

struct Translation {
    bool ok = false;
    QString error;
    QString sql;
    // For a select over one table (no join, grouping or DISTINCT): the table,
    // its schema, and the same statement selecting the row identity only,
    // the basis of editable record sets.
    QString baseTable;
    QString baseSchema;
    QString keysetSql;
    // Whether the statement names the row identity itself.
    bool namesRowId = false;
};

Translation translate(const QString& jet, Context& context);

// A text literal as SQL reads it, with inner quotes doubled.
QString quoteText(const QString& text);

} // namespace core::dialect

// The name the screens have known it by.
namespace core {
namespace jetsql = dialect;
}
