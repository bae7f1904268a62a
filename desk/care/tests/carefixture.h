/*
 * Test helper that builds a whole program environment for the maintenance screen. TestFiles
 * provides the files, and the constructor creates the tables in the data and work databases. It
 * lets a test fill the data database before core::startUp opens everything, then switches message
 * boxes and file dialogs to scripted answers. open() creates the screen, and the accessors after
 * it find controls by object name to read or set them. The destructor undoes this in reverse
 * order.
 */
#pragma once
// The maintenance screen over temporary copies of the shipped files, its
// boxes and file dialogs answered by script.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "care/frmhosyu.h"
#include "controls/button/vxcmdbtn.h"
#include "core/lookups.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/tests/testfiles.h"
#include "core/upgrade.h"
#include "ui/fkeyrow.h"
#include "ui/platform.h"
#include "ui/showmsg.h"

struct CareFixture {
    TestFiles files;
    std::unique_ptr<care::FrmHosyu> screen;

    // prepare receives the data database before startUp; the inner block ends both direct handles
    // before the program opens the same files.
    explicit CareFixture(const std::function<void(core::db::Database& data)>& prepare = {}) {
        {
            auto data = files.data();
            auto work = files.work();
            core::createNewTable(*data, *work);
            if (prepare) {
                prepare(*data);
            }
        }
        QString error;
        if (!core::startUp(files.paths, &error)) {
            // A failed start aborts the whole test run, since no test can proceed without it.
            qFatal("%s", qPrintable(error));
        }
        ui::MessageBoxes::script();
        // Starts with an empty list of dialog answers; each test scripts its own before clicking.
        ui::FileDialogs::script({});
        core::screenHistory().clear();
    }
    ~CareFixture() {
        // The screen goes first, while the scripts and the program's databases are still in place.
        screen.reset();
        ui::MessageBoxes::unscript();
        ui::FileDialogs::unscript();
        core::shutDown();
    }
    care::FrmHosyu& open() {
        screen = std::make_unique<care::FrmHosyu>();
        return *screen;
    }

    template <typename T> T* child(const char* name) const {
        T* w = screen->findChild<T*>(QString::fromUtf8(name));
        // An unknown control name aborts the run at once rather than crashing later on a null
        // pointer.
        if (!w) {
            qFatal("no control %s", name);
        }
        return w;
    }
    QString text(const char* name) const {
        // A combo box is tried first under the name, then a line edit.
        if (auto* c = screen->findChild<QComboBox*>(QString::fromUtf8(name))) {
            return c->currentText();
        }
        return child<QLineEdit>(name)->text();
    }
    void type(const char* name, const QString& value) const {
        if (auto* c = screen->findChild<QComboBox*>(QString::fromUtf8(name))) {
            if (c->isEditable()) {
                c->setEditText(value);
            } else {
                // findText returns -1 for a text not in the list, which leaves the combo with no
                // selection.
                c->setCurrentIndex(c->findText(value));
            }
        } else {
            child<QLineEdit>(name)->setText(value);
        }
    }
    bool checked(const char* name) const {
        if (auto* r = screen->findChild<QRadioButton*>(QString::fromUtf8(name))) {
            return r->isChecked();
        }
        return child<QCheckBox>(name)->isChecked();
    }
    void click(const char* name) const { child<vx::VxCmdBtn>(name)->DoClick(); }
    core::db::Database& data() const { return *core::dataDb(); }
    QVariant stored(const char* field) const {
        // No where clause, so the first row of 自社情報 answers.
        return data().scalar(
            QStringLiteral("select %1 from 自社情報").arg(QString::fromUtf8(field)));
    }
    int count(const char* table) const {
        return data()
            .scalar(QStringLiteral("select count(*) from ") + QString::fromUtf8(table))
            .toInt();
    }
    QStringList askedTexts() const {
        QStringList out;
        for (const auto& a : ui::MessageBoxes::asked()) {
            out << a.text;
        }
        return out;
    }
};

inline void addCustomer(core::db::Database& data, int code, const QString& name,
                        const QStringList& numbers) {
    // ふりがな is given the name as well; phone numbers are numbered from 1 in list order.
    QVERIFY(data.execute("insert into 顧客マスタ (code, 名称, ふりがな) values (?, ?, ?)",
                         {code, name, name}));
    int no = 1;
    for (const QString& n : numbers) {
        QVERIFY(data.execute("insert into 電話番号 (code, no, 名称, 電話番号) values (?, ?, ?, ?)",
                             {code, no++, name, n}));
    }
}

inline void logCall(core::db::Database& data, const QDateTime& when, int code, const QString& name,
                    const QString& number) {
    // Uses qFatal instead of QVERIFY, because QVERIFY's bare return cannot sit in a caller that
    // returns a value, such as the progress callback in tst_datafilecopy.
    if (!data.execute(
            "insert into 着信履歴 (日付, code, 名称, 電話番号, 済) values (?, ?, ?, ?, False)",
            {when, code, name, number})) {
        qFatal("%s", qPrintable(data.lastError()));
    }
}
