/*
 * Builds the definition of the 顧客一覧 report: a page header with title, print date, page numbers and
 * a boxed column heading, and a detail band of three lines for each row with a rule under it. The
 * detail boxes are bound to field names. The header step writes a print date into every header; it
 * is formatted once from today with the pattern printDatePattern gives for nengo.
 */
#include "lists/rptkokyaku.h"

#include "core/dateformat.h"

namespace desk {

using report::field;
using report::Item;
using report::ItemKind;
using report::label;

report::Definition Rpt顧客一覧(const QString& nengo, const QDate& today) {
    report::Definition d;
    d.title = QStringLiteral("顧客一覧");
    // The heading frame (11025 twips) is wider than the space between the
    // margins; with the wider margin on the left it still ends 5 mm inside A4.
    d.page = {
        .orientation = QPageLayout::Portrait, .top = 600, .bottom = 0, .left = 600, .right = 400};

    d.pageHeader.height = 1050;
    d.pageHeader.items = {report::title("顧客一覧", 213, 1417)};
    d.pageHeader.items << report::printDateAndPages(71, {6024, 779}, {6803, 2055}, {9071, 709},
                                                    {9709, 354}, {10063, 283}, {10346, 355});
    d.pageHeader.items << QVector<Item>{
        Item{ItemKind::Rectangle, QStringLiteral("shp見出し"), 0, 570, 11025, 420},
        label("lbl名称", " 名　称　/ 住所1 /顧客メモ", 420, 638, 3045),
        label("lblふりがな", "ふりがな", 3614, 638, 1063),
        label("lbl敬称", "敬称", 5745, 645, 525),
        label("lblEmail", "E-Mail　/ 住所２", 6585, 645, 1935),
        label("lbl郵便番号", "郵便番号", 9135, 645, 1230),
    };

    // Lines at 0, 285 and 570 twips, with the rule at 855, fit in the 885-high band.
    d.detail.height = 885;
    d.detail.items = {
        field("名称", 213, 0, 3330),
        field("ふりがな", 3614, 0, 2197),
        field("敬称", 5811, 0, 638),
        field("Email", 6585, 0, 2325),
        field("郵便番号", 9071, 0, 1417),
        field("住所1", 705, 285, 5205),
        field("住所2", 5955, 285, 4785),
        field("顧客メモ", 705, 570, 10050),
        Item{ItemKind::Line, QStringLiteral("lin罫線"), 0, 855, 10920, 0},
    };

    // The lambda captures its own copy of the date string, so it is still there after this
    // function returns and is the same on every page.
    const QString printed = core::dates::format(today, core::dates::printDatePattern(nengo));
    d.pageHeaderStep = [printed](report::Band& header) {
        header.item("txt印刷日")->text = printed;
    };
    return d;
}

} // namespace desk
