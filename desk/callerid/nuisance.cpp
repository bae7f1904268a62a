/*
 * Keeps this process's copy of the nuisance flags in step with the 迷惑電話 table. Every number passes
 * through nuisanceKey before it is stored or looked up, so a shown marker text and the marker
 * itself meet on one key; nuisanceAliases goes the other way, for searching the call log. flag and
 * unflag write the table and then reload, so the copy and generation() follow what the database
 * holds, even after a failed write.
 */
#include "callerid/nuisance.h"

#include "callerid/decoder.h"
#include "core/db/database.h"

namespace callerid {

QString nuisanceKey(const QString& number) {
    const QString n = number.trimmed();
    if (n == kWithheldText) {
        return kWithheld;
    }
    if (n == kPublicPhoneText) {
        return kPublicPhone;
    }
    return n;
}

QStringList nuisanceAliases(const QString& key) {
    if (key == kWithheld) {
        return {key, kWithheldText};
    }
    if (key == kPublicPhone) {
        return {key, kPublicPhoneText};
    }
    return {key};
}

NuisanceFlags& NuisanceFlags::shared() {
    static NuisanceFlags flags;
    return flags;
}

bool NuisanceFlags::reload(core::db::Database& data) {
    core::db::Recordset rs =
        data.openRecordset(QStringLiteral("select 電話番号, メモ from 迷惑電話"));
    if (!rs.isOpen()) {
        return false;
    }
    QHash<QString, QString> notes;
    for (; !rs.eof(); rs.moveNext()) {
        const QVariant n = rs.field(QStringLiteral("電話番号"));
        const QVariant note = rs.field(QStringLiteral("メモ"));
        if (!n.isNull()) {
            // A later row with the same key replaces the earlier note. A null note becomes an
            // empty one, which still counts as a flag.
            notes.insert(nuisanceKey(n.toString()), note.isNull() ? QString() : note.toString());
        }
    }
    // generation_ moves only when the contents differ, so reloading on every call does not make
    // views look again for nothing.
    if (notes != notes_) {
        notes_ = std::move(notes);
        ++generation_;
    }
    return true;
}

std::optional<QString> NuisanceFlags::noteFor(const QString& number) const {
    const QString key = nuisanceKey(number);
    // A number that is blank after trimming is never flagged.
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const auto it = notes_.constFind(key);
    if (it == notes_.constEnd()) {
        return std::nullopt;
    }
    return *it;
}

bool NuisanceFlags::flag(core::db::Database& data, const QString& number, const QString& note,
                         const QDateTime& when) {
    const QString key = nuisanceKey(number);
    if (key.isEmpty()) {
        return false;
    }
    bool ok = false;
    {
        core::db::Transaction tx(data);
        // Delete then insert replaces an existing note. The commit is reached only when both
        // statements succeed.
        ok = data.execute(QStringLiteral("delete * from 迷惑電話 where 電話番号 = ?"), {key}) &&
             data.execute(
                 QStringLiteral("insert into 迷惑電話 (電話番号, メモ, 登録日時) values (?, ?, ?)"),
                 {key, note, when}) &&
             tx.commit();
    }
    // Reloaded whatever the outcome, so the copy shows what the table holds now.
    reload(data);
    return ok;
}

bool NuisanceFlags::unflag(core::db::Database& data, const QString& number) {
    const QString key = nuisanceKey(number);
    const bool ok =
        !key.isEmpty() &&
        data.execute(QStringLiteral("delete * from 迷惑電話 where 電話番号 = ?"), {key});
    reload(data);
    return ok;
}

QSet<QDateTime> NuisanceFlags::flaggedCalls(core::db::Database& data) const {
    QSet<QDateTime> out;
    for (auto it = notes_.constBegin(); it != notes_.constEnd(); ++it) {
        // Reads the cached copy, not the table, so reload first for current flags. Each alias is
        // searched because a marker may be logged as itself or as its shown text; equal moments
        // collapse in the set.
        for (const QString& alias : nuisanceAliases(it.key())) {
            core::db::Recordset rs =
                data.openRecordset(QStringLiteral("select 日付 from 着信履歴 where 電話番号 = ?"),
                                   core::db::Recordset::Kind::Snapshot, {alias});
            for (; rs.isOpen() && !rs.eof(); rs.moveNext()) {
                out.insert(rs.field(QStringLiteral("日付")).toDateTime());
            }
        }
    }
    return out;
}

QString nuisanceBandText(const QString& note) {
    return note.isEmpty() ? QStringLiteral("迷惑電話") : QStringLiteral("迷惑電話  ") + note;
}

} // namespace callerid
