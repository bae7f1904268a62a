/*
 * Prepares address labels: fillLabelRows fills the work table wタックシール印刷 with blank rows for the
 * positions already used on the sheet, then one row per customer, and RptTack2601 defines the
 * two-column label report. Postal codes and names are formatted while they are copied. The number
 * of blank rows comes from tackStartPosition, one value kept for the whole run.
 */
#include "lists/rpttack2601.h"

#include "core/db/database.h"

namespace desk {

using report::Item;

int& tackStartPosition() {
    // A function-local static, created on the first call; callers write to it through the returned
    // reference.
    static int position = 0;
    return position;
}

QString labelPostalCode(const QString& stored) {
    // A six-character code, or one that already has a hyphen, comes back as it is.
    if (stored.size() == 7 && !stored.contains(QLatin1Char('-'))) {
        return stored.left(3) + QLatin1Char('-') + stored.right(4);
    }
    return stored;
}

QString labelName(const QString& name, const QString& honorific) {
    // The honorific is trimmed but the name is not; an empty honorific still leaves the trailing
    // full-width space.
    return name + QChar(0x3000) + honorific.trimmed();
}

bool fillLabelRows(core::db::Database& work, const QString& customersSelect) {
    // The delete and all the inserts run in one transaction, and commit is reached only when every
    // write succeeded.
    core::db::Transaction tx(work);
    if (!tx.active() || !work.execute(QStringLiteral("delete * from wタックシール印刷"))) {
        return false;
    }
    bool ok = true;
    // One row with a null code for each used position pushes the first customer on: with 3,
    // customers begin at the fourth label.
    for (int i = 0; ok && i < tackStartPosition(); ++i) {
        ok =
            work.execute(QStringLiteral("insert into wタックシール印刷 (code) values (Null)")).ok();
    }
    // Null fields become empty strings, so labelName never joins null text.
    auto text = [](const core::db::Recordset& rs, const char* f) {
        const QVariant v = rs.field(QString::fromUtf8(f));
        return v.isNull() ? QString() : v.toString();
    };
    // The loop stops at the first failed insert, and ok false skips the commit.
    for (core::db::Recordset rs = work.openRecordset(customersSelect);
         ok && rs.isOpen() && !rs.eof(); rs.moveNext()) {
        const QVariant postal = rs.field(QStringLiteral("郵便番号"));
        ok = work.execute(
                     QStringLiteral(
                         "insert into wタックシール印刷 (code, 郵便番号, 名称, 住所1, 住所2) "
                         "values (?, ?, ?, ?, ?)"),
                     {rs.field(QStringLiteral("code")),
                      postal.isNull() ? QVariant() : QVariant(labelPostalCode(postal.toString())),
                      labelName(text(rs, "名称"), text(rs, "敬称")),
                      rs.field(QStringLiteral("住所1")), rs.field(QStringLiteral("住所2"))})
                 .ok();
    }
    return ok && tx.commit();
}

report::Definition RptTack2601() {
    report::Definition d;
    d.title = QStringLiteral("タックシール");
    d.page = {.orientation = QPageLayout::Portrait,
              .paper = QPageSize::A4,
              .top = 1207,
              .bottom = 400,
              .left = 1059,
              .right = 1059,
              .printableWidth = 9790};
    // From 1207 down to 16838 − 400 = 16438 there is room for 15231 / 2408 = 6 rows of two labels,
    // 12 a sheet.
    d.detail.height = 2408;
    d.detail.columns = 2;
    auto sized = [](Item i, double size, Qt::Alignment align) {
        i.size = size;
        i.align = align;
        return i;
    };
    d.detail.items = {
        sized(report::label("lbl郵便マーク", "〒", 270, 90, 270, 270), 10, Qt::AlignLeft),
        sized(report::field("郵便番号", 540, 90, 1440, 270), 10, Qt::AlignLeft),
        sized(report::field("住所1", 270, 360, 4530, 450), 11.5, Qt::AlignLeft),
        sized(report::field("住所2", 270, 810, 4590, 450), 11.5, Qt::AlignHCenter),
        sized(report::field("名称", 270, 1260, 4545, 885), 14.5, Qt::AlignHCenter),
    };
    // A label without a postal code has no mark, so blank positions print nothing.
    d.detailStep = [](report::Band& band, const report::Row& row) {
        // A blank position's row has a null postal code, which reads as an empty string here.
        band.item("lbl郵便マーク")->visible =
            !row.value(QStringLiteral("郵便番号")).toString().isEmpty();
    };
    return d;
}

} // namespace desk
