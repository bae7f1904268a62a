/*
 * Helpers behind report definitions: looking up items in a band by name, matching fields in the
 * source rows through case folding, reading a record source into Rows, building common items and
 * giving a bound value its default text. readRows takes every column name and converts each stored
 * value with fromStorage, so Rows holds typed values before any layout.
 */
#include "lists/report/report.h"

#include "core/db/database.h"
#include "core/fold.h"

#include <QDate>
#include <QDateTime>

namespace report {

// Returns the first item with exactly that name, so a later item of the same name is never found.
Item* Band::item(const QString& name) {
    for (Item& i : items) {
        if (i.name == name) {
            return &i;
        }
    }
    return nullptr;
}

const Item* Band::item(const QString& name) const {
    // The const lookup reuses the non-const one, which only reads, and hands back the match as
    // const.
    return const_cast<Band*>(this)->item(name);
}

int Rows::column(const QString& field) const {
    // Both sides go through core::fold::key, and the first field whose folded key matches wins; -1
    // when none does.
    const QString key = core::fold::key(field);
    for (int i = 0; i < fields.size(); ++i) {
        if (core::fold::key(fields[i]) == key) {
            return i;
        }
    }
    return -1;
}

QVariant Rows::value(int row, const QString& field) const {
    const int c = column(field);
    // A row or field out of range gives a null QVariant, and a row shorter than fields gives a
    // default one through QVector::value.
    if (row < 0 || row >= values.size() || c < 0) {
        return {};
    }
    return values[row].value(c);
}

bool readRows(core::db::Database& db, const QString& recordSource, Rows* rows, QString* error) {
    *rows = {};
    core::db::Recordset rs = db.openRecordset(recordSource);
    if (!rs.isOpen()) {
        if (error) {
            *error = rs.lastError();
        }
        return false;
    }
    const QVector<core::db::Column> columns = rs.columns();
    for (const core::db::Column& c : columns) {
        rows->fields << c.name;
    }
    // Every row gets one value per column, in column order, so values line up with fields.
    const int n = static_cast<int>(columns.size());
    // Reads forward until eof; an empty result gives fields with no values.
    for (; !rs.eof(); rs.moveNext()) {
        QVector<QVariant> row(n);
        for (int i = 0; i < n; ++i) {
            row[i] = core::db::fromStorage(columns[i].type, rs.storedValue(i));
        }
        rows->values << std::move(row);
    }
    return true;
}

Item label(const QString& name, const QString& text, int left, int top, int width, int height) {
    // Aggregate initialisation sets kind, name and the four placement fields in declaration order;
    // every other field keeps its default.
    Item i{ItemKind::Label, name, left, top, width, height};
    i.text = text;
    return i;
}

Item box(const QString& name, int left, int top, int width, int height, const QString& field) {
    Item i{ItemKind::TextBox, name, left, top, width, height};
    i.field = field;
    return i;
}

Item field(const QString& name, int left, int top, int width, int height) {
    return box(name, left, top, width, height, name);
}

Item title(const QString& text, int left, int width) {
    // A 360-twip-high label at the band's top, 16 points and bold.
    Item i = label(QStringLiteral("lblTitle"), text, left, 0, width, 360);
    i.size = 16;
    i.bold = true;
    return i;
}

Item pageNumber(int left, int top, int width) {
    // 270 twips high and right aligned, so its digits end against whatever follows it.
    Item i{ItemKind::PageNumber, QStringLiteral("txtPage"), left, top, width, 270};
    i.align = Qt::AlignRight;
    return i;
}

Item pageCount(int left, int top, int width) {
    return Item{ItemKind::PageCount, QStringLiteral("txtPageCount"), left, top, width, 270};
}

QVector<Item> printDateAndPages(int top, Span dateLabel, Span date, Span pageLabel, Span number,
                                Span slash, Span count) {
    return {
        label(QStringLiteral("lbl印刷日"), QStringLiteral("印刷日"), dateLabel.left, top,
              dateLabel.width),
        box(QStringLiteral("txt印刷日"), date.left, top, date.width),
        label(QStringLiteral("lblPage"), QStringLiteral("Page"), pageLabel.left, top,
              pageLabel.width),
        pageNumber(number.left, top, number.width),
        label(QStringLiteral("lblSlash"), QStringLiteral("/"), slash.left, top, slash.width),
        pageCount(count.left, top, count.width),
    };
}

QString defaultText(const QVariant& value) {
    if (value.isNull()) {
        // A null value prints as empty text.
        return {};
    }
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime t = value.toDateTime();
        // A date-time exactly at midnight prints only its date as yyyy/MM/dd; any other time adds
        // hh:mm:ss.
        return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("yyyy/MM/dd"))
                                       : t.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    case QMetaType::Bool:
        // Booleans print as the English words True and False rather than through toString.
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace report
