#include "masters/frmcodemaster.h"

#include "ui/accessible.h"
#include "masters/codegrid.h"
#include "core/db/database.h"
#include "core/fold.h"
#include "ui/fkeyrow.h"
#include "masters/hint.h"
#include "core/lookups.h"
#include "core/schema.h"
#include "ui/screens.h"
#include "ui/showmsg.h"
#include "core/startup.h"
#include "controls/button/vxcmdbtn.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QShortcut>
#include <QVBoxLayout>

using core::db::Recordset;
using Kind = core::db::Recordset::Kind;

namespace masters {
namespace {

constexpr int kRows = 99;

core::db::Database& dataDb() {
    return *core::dataDb();
}
core::db::Database& workDb() {
    return *core::workDb();
}

QString text(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

vx::VxCmdBtn* button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new vx::VxCmdBtn(caption, parent);
    b->setObjectName(name);
    b->setMinimumSize(72, 30);
    return b;
}

} // namespace

QStringList FrmCodeMaster::kinds() {
    return {QStringLiteral("担当"), QStringLiteral("用件１"), QStringLiteral("用件２"),
            QStringLiteral("電話名称"), QStringLiteral("敬称")};
}

FrmCodeMaster::FrmCodeMaster(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("FrmCodeMaster"));
    setWindowTitle(QStringLiteral("コード表"));
    build();
    FormInit();
    core::db::Transaction tx(workDb());
    Clearコード明細();
    cmb区分_->setCurrentIndex(0);
    Readコードマスタ();
    // Both steps report their own failure and undo their own rows; what
    // is left is committed whole.
    ui::reportFailure(tx.commit());
}

void FrmCodeMaster::build() {
    auto* root = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* kindLabel = new QLabel(QStringLiteral("区分"), this);
    cmb区分_ = new QComboBox(this);
    cmb区分_->setObjectName(QStringLiteral("cmb区分"));
    cmb区分_->setEditable(false);
    cmb区分_->setMinimumWidth(160);
    cmb区分_->installEventFilter(this);
    ui::nameByLabel(cmb区分_, kindLabel);
    top->addWidget(kindLabel);
    top->addWidget(cmb区分_);
    top->addWidget(button(QStringLiteral("cmd読込"), QStringLiteral("読込"), this));
    top->addStretch(1);
    top->addWidget(button(QStringLiteral("cmdHint"), QStringLiteral("?"), this));
    root->addLayout(top);

    grid_ = new CodeGrid(this);
    grid_->setObjectName(QStringLiteral("Gridコードマスタ"));
    ui::nameByLabel(grid_, QStringLiteral("コード表"));
    root->addWidget(grid_, 1);

    lblMsg_ = new QLabel(QStringLiteral("読み込み中です････"), this);
    lblMsg_->setObjectName(QStringLiteral("lblMsg"));
    lblMsg_->setFrameShape(QFrame::Box);
    lblMsg_->setAutoFillBackground(true);
    lblMsg_->setAlignment(Qt::AlignCenter);
    lblMsg_->hide();
    root->addWidget(lblMsg_);

    auto* commands = new QHBoxLayout;
    for (auto [n, c] : {std::pair{"cmd戻る", "戻る"},
                        {"cmdメニュー", "メイン"},
                        {"cmd登録", "登録"},
                        {"cmd削除", "行削除"},
                        {"cmdクリア", "クリア"},
                        {"cmd閉じる", "閉じる"}}) {
        commands->addWidget(button(QString::fromUtf8(n), QString::fromUtf8(c), this));
    }
    root->addLayout(commands);
    root->addWidget(new ui::FunctionKeyRow(
        {{Qt::Key_F1, QStringLiteral("戻る"), QStringLiteral("cmd戻る")},
         {Qt::Key_F2, QStringLiteral("メイン"), QStringLiteral("cmdメニュー")},
         {Qt::Key_F5, QStringLiteral("登録"), QStringLiteral("cmd登録")},
         {Qt::Key_F6, QStringLiteral("行削除"), QStringLiteral("cmd削除")},
         {Qt::Key_F9, QStringLiteral("クリア"), QStringLiteral("cmdクリア")},
         {Qt::Key_Escape, QStringLiteral("閉じる"), {}}},
        this));
    // Esc closes the screen alone; 閉じる also closes the hint window.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    esc->setContext(Qt::WindowShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);

    auto on = [this](const char* name, auto f) {
        connect(findChild<vx::VxCmdBtn*>(QString::fromUtf8(name)), &vx::VxCmdBtn::Click, this, f);
    };
    on("cmd戻る", [this] { back(); });
    on("cmdメニュー", [this] { toMenu(); });
    on("cmd読込", [this] { readCommand(); });
    on("cmd登録", [this] { Entryコードマスタ(true); });
    on("cmd削除", [this] { Deleteコードマスタ(); });
    on("cmdクリア", [this] { clearCommand(); });
    on("cmd閉じる", [this] { closeCommand(); });
    on("cmdHint", [this] { OpenHint(this, QStringLiteral("cmdHint")); });
    // Choosing a kind loads it at once.
    connect(cmb区分_, &QComboBox::activated, this, [this] { readCommand(); });

    ui::nameWindow(this);
    resize(600, 640);
}

bool FrmCodeMaster::eventFilter(QObject* o, QEvent* e) {
    if (o == cmb区分_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            grid_->setFocus();
            return true;
        }
        // The kind is chosen, never typed: a typed letter must not pick
        // another kind by its first character.
        if (k->key() == Qt::Key_Delete || k->key() == Qt::Key_Backspace ||
            (!k->text().isEmpty() && k->text().at(0).isPrint())) {
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------------ operations

void FrmCodeMaster::FormInit() {
    if (!model_) {
        model_ = new CodeGridModel(workDb(), this);
        grid_->setModel(model_);
    }
    cmb区分_->clear();
    cmb区分_->addItems(kinds());
}

QString FrmCodeMaster::kind() const {
    return cmb区分_->currentText();
}

void FrmCodeMaster::Clearコード明細() {
    {
        core::db::Transaction tx(workDb());
        core::db::Status st = workDb().execute(QStringLiteral("delete * from wコードマスタ"));
        for (int i = 0; st && i < kRows; ++i) {
            st = workDb().execute(
                QStringLiteral("insert into wコードマスタ (code, チェック) values (?, False)"),
                {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))});
        }
        if (st) {
            st = tx.commit();
        }
        ui::reportFailure(st);
    }
    model_->refresh();
}

void FrmCodeMaster::Readコードマスタ() {
    const QString k = kind();
    if (k.isEmpty()) {
        Clearコード明細();
        cmb区分_->setFocus();
        return;
    }
    // The reset and the load are one unit of work: each commit waits for the disk.
    core::db::Transaction tx(workDb());
    Clearコード明細();
    int stored = 0;
    shownKind_ = k;
    shownRows_.clear();
    core::db::Status st;
    for (Recordset rs = dataDb().openRecordset(
             QStringLiteral("SELECT * FROM コードマスタ WHERE kcode = ? order by cnt"),
             Kind::Snapshot, {k});
         st && !rs.eof(); rs.moveNext()) {
        ++stored;
        shownRows_.insert(text(rs.field(QStringLiteral("code"))),
                          {rs.field(QStringLiteral("sname")), rs.field(QStringLiteral("Cnt")),
                           rs.hasField(core::schema::kRowVersion)
                               ? rs.field(core::schema::kRowVersion)
                               : QVariant()});
        // A code outside the 99 rows has no row here; it stays in the
        // table as it is (the save leaves it alone).
        st = workDb().execute(
            QStringLiteral("update wコードマスタ set sname = ?, Cnt = ? where code = ?"),
            {rs.field(QStringLiteral("sname")), rs.field(QStringLiteral("Cnt")),
             text(rs.field(QStringLiteral("code")))});
    }
    if (st) {
        st = tx.commit();
    }
    ui::reportFailure(st);
    model_->refresh();
    if (stored > 0) {
        grid_->setCurrentIndex(model_->index(0, ColName));
        grid_->setFocus();
    }
}

bool FrmCodeMaster::Entryコードマスタ(bool ask) {
    grid_->commitPendingEdit();
    const QString k = kind();
    if (ask) {
        if (k.isEmpty()) {
            ui::ShowMsg(QStringLiteral("入力"), QStringLiteral("区分なし"));
            cmb区分_->setFocus();
            return false;
        }
        bool named = false;
        for (int i = 0; i < model_->rowCount() && !named; ++i) {
            named = !text(model_->value(i, QStringLiteral("sname"))).isEmpty();
        }
        if (!named) {
            return false;
        }
        if (!ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("確認"), k)) {
            return false;
        }
    }
    if (k.isEmpty()) {
        return false;
    }
    QString error;
    bool changed = false;
    const bool stored = storeKind(k, &error, &changed);
    if (!stored && changed) {
        // Nothing was stored; the grid shows the kind as the other desk left it.
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("他端末変更"), k);
        Readコードマスタ();
        return false;
    }
    if (!stored) {
        // The grid stays as typed, so nothing is lost and the save can be
        // tried again.
        ui::ShowMsg(QStringLiteral("その他"), QStringLiteral("メッセージ"),
                    k + QStringLiteral(" を登録できませんでした。") + error);
        return false;
    }
    if (ask) {
        ui::ShowMsg(QStringLiteral("登録"), QStringLiteral("標準完了"), k);
    }
    Clearコード明細();
    cmb区分_->setFocus();
    return true;
}

bool FrmCodeMaster::storeKind(const QString& k, QString* error, bool* changed) {
    core::db::Database& data = dataDb();
    // The kind is replaced whole or not at all: a failing row leaves the
    // stored rows as they were.
    core::db::Transaction tx(data);
    if (!tx.active()) {
        *error = data.lastError();
        return false;
    }
    // Two desks saving a kind at once add a code's row once.
    if (!data.lockUntilCommit(QStringLiteral("コードマスタ"))) {
        *error = data.lastError();
        return false;
    }
    Recordset rows =
        workDb().openRecordset(QStringLiteral("SELECT * FROM wコードマスタ order by 行番号;"));
    if (!rows.isOpen()) {
        *error = rows.lastError();
        return false;
    }
    bool versions = false;
    for (const core::db::FieldDef& f : data.tableDef(QStringLiteral("コードマスタ")).fields()) {
        versions = versions || core::fold::key(f.name) == core::fold::key(core::schema::kRowVersion);
    }
    const bool shownKind = shownKind_ == k;
    for (; !rows.eof(); rows.moveNext()) {
        const QString code = text(rows.field(QStringLiteral("code")));
        if (code.isEmpty()) {
            continue;
        }
        const QVariant sname = rows.field(QStringLiteral("sname"));
        const QVariant cnt = rows.field(QStringLiteral("Cnt"));
        const auto shown = shownRows_.constFind(code);
        const bool wasStored = shown != shownRows_.constEnd();
        // A row the operator left as read is not written: another desk's
        // change of it (a name learnt at the desk) stays.
        if (shownKind && wasStored && text(shown->sname) == text(sname) && shown->cnt == cnt) {
            continue;
        }
        const QVariant now = data.scalar(
            QStringLiteral("select count(*) from コードマスタ WHERE kcode = ? and code = ?"), {k, code});
        if (shownKind && !wasStored && now.toInt() > 0 && text(sname).isEmpty() && cnt.isNull()) {
            continue; // an empty row the grid showed is stored by another desk now
        }
        if (shownKind && (now.toInt() > 0) != wasStored) {
            *changed = true; // added or deleted by another desk since
            return false;
        }
        if (now.toInt() == 0) {
            if (!data.execute(QStringLiteral("insert into コードマスタ (kcode, code, sname, Cnt) "
                                             "values (?, ?, ?, ?)"),
                              {k, code, sname, cnt})) {
                *error = data.lastError();
                return false;
            }
            continue;
        }
        // Only the grid's own codes are written; any other code of the kind
        // stays as stored. A row changed since it was read is refused.
        QString sql = QStringLiteral(
            "update コードマスタ set sname = ?, Cnt = ? WHERE kcode = ? and code = ?");
        QVariantList params{sname, cnt, k, code};
        if (shownKind && versions) {
            if (shown->version.isNull()) {
                sql += QStringLiteral(" and rowversion is null");
            } else {
                sql += QStringLiteral(" and rowversion = ?");
                params << shown->version;
            }
        }
        if (!data.execute(sql, params)) {
            *error = data.lastError();
            return false;
        }
        if (data.rowsAffected() == 0) {
            *changed = true;
            return false;
        }
    }
    if (!tx.commit()) {
        *error = data.lastError();
        return false;
    }
    return true;
}

void FrmCodeMaster::Deleteコードマスタ() {
    grid_->commitPendingEdit();
    bool ticked = false;
    for (int i = 0; i < model_->rowCount() && !ticked; ++i) {
        ticked = model_->value(i, QStringLiteral("チェック")).toBool();
    }
    if (model_->rowCount() > 0) {
        grid_->setCurrentIndex(model_->index(
            0, grid_->currentIndex().isValid() ? grid_->currentIndex().column() : ColName));
    }
    if (!ticked) {
        cmb区分_->setFocus();
        return;
    }
    if (!ui::ShowMsg(QStringLiteral("削除"), QStringLiteral("その他確認"),
                     QStringLiteral("指定されたデータ"))) {
        return;
    }
    if (ui::reportFailure(workDb().execute(
            QStringLiteral("update wコードマスタ set sname = NULL  where チェック = True")))) {
        return;
    }
    Entryコードマスタ(false);
    model_->refresh();
}

// ------------------------------------------------------------------ commands

void FrmCodeMaster::back() {
    if (!core::screenHistory().pop(objectName())) {
        return;
    }
    if (ui::screens().openWindows().size() < 2) {
        ui::screens().show(QStringLiteral("FrmCti"));
    }
    close();
}

void FrmCodeMaster::toMenu() {
    core::screenHistory().push(objectName());
    ui::Screens::showMainMenu();
    close();
}

void FrmCodeMaster::readCommand() {
    lblMsg_->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Readコードマスタ();
    lblMsg_->hide();
}

void FrmCodeMaster::clearCommand() {
    FormInit();
    Clearコード明細();
    cmb区分_->setCurrentIndex(0);
    cmb区分_->setFocus();
}

void FrmCodeMaster::closeCommand() {
    if (QWidget* hint = hintWindow()) {
        hint->close();
    }
    close();
}

} // namespace masters
