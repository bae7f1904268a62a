#pragma once
// Nuisance callers: numbers (and the withheld and public-telephone markers)
// that the office has flagged 迷惑, each with a note. The flags live in the
// data database so that every desk on the file sees the same ones; each
// process keeps a copy that it reads again whenever a call arrives.

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace core::db {
class Database;
}

namespace callerid {

// The number as flags are kept: the shown marker texts "非通知" and
// "公衆電話" stand for the markers the line reports; other numbers are
// taken as they are, without surrounding blanks.
QString nuisanceKey(const QString& number);
// The texts a number may carry in the log and the lists: itself and, for a
// marker, its shown text.
QStringList nuisanceAliases(const QString& key);

class NuisanceFlags {
public:
    // The copy of this process.
    static NuisanceFlags& shared();

    // Reads every flag again; false (copy unchanged) when the table cannot be read.
    bool reload(core::db::Database& data);
    // The note of a flagged number (an empty note is still a flag).
    std::optional<QString> noteFor(const QString& number) const;
    bool flagged(const QString& number) const { return noteFor(number).has_value(); }
    QList<QString> numbers() const { return notes_.keys(); }

    // Flags a number, or replaces the note of one already flagged.
    bool flag(core::db::Database& data, const QString& number, const QString& note,
              const QDateTime& when = QDateTime::currentDateTime());
    bool unflag(core::db::Database& data, const QString& number);

    // Counts every change, so that views know when to look again.
    int generation() const { return generation_; }

    // The call moments of the log whose number is flagged.
    QSet<QDateTime> flaggedCalls(core::db::Database& data) const;

private:
    QHash<QString, QString> notes_; // key -> note
    int generation_ = 0;
};

// The band's text for a note.
QString nuisanceBandText(const QString& note);

} // namespace callerid
