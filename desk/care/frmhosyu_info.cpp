// The Info tab: the version, where the files are and how much they hold,
// the serial device in use, and where to get help.

#include "care/frmhosyu.h"

#include "callerid/serialline.h"
#include "care/retention.h"
#include "controls/button/vxcmdbtn.h"
#include "core/db/database.h"
#include "core/office.h"
#include "core/paths.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/startup.h"
#include "ui/platform.h"

#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace care {
namespace {

// Shows "(ありません)" when GetFileLen reports a negative length; otherwise a rounded Japanese-locale
// size followed by the exact byte count with digit grouping, so 2048 bytes ends in "(2,048 バイト)".
QString sizeText(const QString& path) {
    const qint64 n = ui::GetFileLen(path);
    if (n < 0) {
        return QStringLiteral("(ありません)");
    }
    return QLocale(QLocale::Japanese).formattedDataSize(n) +
           QStringLiteral(" (%1 バイト)").arg(QLocale(QLocale::Japanese).toString(n));
}

// Gives "-" both when no data database is open and when the count comes back Null, so a missing
// table or a failed query shows a dash instead of zero; the table name is appended to the SQL as
// given, so callers pass fixed literals.
QString countOf(const char* table) {
    if (!core::dataDb()) {
        return QStringLiteral("-");
    }
    const QVariant n =
        core::dataDb()->scalar(QStringLiteral("select count(*) from ") + QString::fromUtf8(table));
    return n.isNull() ? QStringLiteral("-") : QLocale(QLocale::Japanese).toString(n.toLongLong());
}

} // namespace

// lblInfo_ is created empty here; RefreshInfo fills it and must be called again to bring the
// figures up to date.
QWidget* FrmHosyu::buildInfoTab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TabInfo"));
    auto* v = new QVBoxLayout(tab);
    auto* version = new QLabel(QStringLiteral(" Ver ") + core::schema::kVersion, tab);
    version->setObjectName(QStringLiteral("lblVersion"));
    QFont big = version->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    version->setFont(big);
    v->addWidget(version);
    lblInfo_ = new QLabel(tab);
    lblInfo_->setObjectName(QStringLiteral("lblInfo"));
    // Selectable so the operator can copy the paths for a support request; plain text so a path is
    // never read as markup.
    lblInfo_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblInfo_->setTextFormat(Qt::PlainText);
    v->addWidget(lblInfo_);
    auto* support = new QLabel(
        QStringLiteral(
            "お問い合わせの際は、この画面のバージョンとファイルの場所をお知らせください。\n"
            "データを読み込む前や一括削除の前には、データファイルのコピーを"
            "「データ保守」で保存しておくことをおすすめします。"),
        tab);
    support->setObjectName(QStringLiteral("lblSupport"));
    support->setWordWrap(true);
    v->addWidget(support);
    v->addStretch(1);
    return tab;
}

// Rebuilds the whole text on each call: office mode lists the server with its public and work
// schemas, file mode lists the two database files with their sizes; both show the postal
// dictionary, the three row counts, the serial settings from core::settings and the retention
// note.
void FrmHosyu::RefreshInfo() {
    const core::Paths& p = core::paths();
    const core::Settings& s = core::settings();
    const core::office::Mode mode = core::office::currentMode();
    QStringList lines;
    lines << QStringLiteral("動作モード: ") + (mode.office
                                                   ? QStringLiteral("オフィスサーバー (PostgreSQL)")
                                                   : QStringLiteral("この PC のファイル"));
    if (mode.office) {
        lines << QStringLiteral("サーバー: ") + mode.server;
    }
    lines << QStringLiteral("データフォルダ: ") + QDir::toNativeSeparators(p.dataDir);
    if (mode.office) {
        lines << QStringLiteral("データ: サーバー %1 (public)").arg(mode.server);
        lines << QStringLiteral("作業用: サーバー %1 (%2)")
                     .arg(mode.server, core::office::workSchemaFor(p.dataDir));
    } else {
        lines << QStringLiteral("データファイル: ") + QDir::toNativeSeparators(p.dataDb) +
                     QStringLiteral("  ") + sizeText(p.dataDb);
        lines << QStringLiteral("作業用ファイル: ") + QDir::toNativeSeparators(p.workDb) +
                     QStringLiteral("  ") + sizeText(p.workDb);
    }
    lines << QStringLiteral("郵便番号辞書: ") + QDir::toNativeSeparators(p.postalDb) +
                 QStringLiteral("  ") + sizeText(p.postalDb);
    lines << QString();
    lines << QStringLiteral("顧客: ") + countOf("顧客マスタ") + QStringLiteral(" 件");
    lines << QStringLiteral("電話番号: ") + countOf("電話番号") + QStringLiteral(" 件");
    lines << QStringLiteral("着信履歴: ") + countOf("着信履歴") + QStringLiteral(" 件");
    lines << QString();
    // A port of 0 or below shows "-" instead of asking deviceForPort; e.g. port 2 shows "ポート 2 = "
    // followed by the device deviceForPort names.
    lines << QStringLiteral("着信に使うシリアルデバイス: ポート %1 = %2")
                 .arg(s.ポート番号)
                 .arg(s.ポート番号 > 0 ? callerid::deviceForPort(s.ポート番号, p.dataDir)
                                       : QStringLiteral("-"));
    lines << QStringLiteral("ナンバーディスプレイアダプタ: ") +
                 (s.NAdapter.isEmpty() ? QStringLiteral("(未設定)") : s.NAdapter);
    lines << QString();
    lines << retentionInfoText(core::dataDb()); // the last automatic deletion of old calls
    lblInfo_->setText(lines.join(QLatin1Char('\n')));
}

} // namespace care
