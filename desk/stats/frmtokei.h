#pragma once
// FrmTokei, 統計: how the phone is used, drawn. The call list's conditions
// (customer, period, staff, purposes) on top; below, one tab per chart with
// its table of figures beside it; printed as a summary page and one chart
// a page. The figures come from stats::compute; this is only the window.

#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

#include "lists/report/layout.h"
#include "stats/figures.h"

class QComboBox;
class QFrame;
class QLabel;
class QTabWidget;

namespace desk {
class DateBox;
}
namespace ui {
class BusyNotice;
class PrintChoice;
} // namespace ui

namespace stats {

class FrmTokei : public QWidget {
public:
    explicit FrmTokei(QWidget* parent = nullptr);
    ~FrmTokei() override;

    // Fills the pick lists of the conditions.
    void SetComb();
    // Counts the calls of the conditions and redraws every chart.
    void Read統計();
    void Clear統計();
    // The conditions as the boxes hold them.
    Conditions conditions() const;
    void setConditions(const Conditions& c);
    const Figures& figures() const { return figures_; }
    // The printed statistics of the current figures.
    report::Document document() const;
    // Preview (false) or printer (true).
    void SetPrnData(bool print);
    void Back();
    void Menu();
    // The screen became the active window: conditions handed over are read.
    void Activate();

    // Today, for the default period; tests fix it.
    static std::function<QDate()>& today();

protected:
    void changeEvent(QEvent* e) override;

private:
    void build();
    void connectCommands();
    void showFigures();

    QComboBox* cmb顧客名_;
    desk::DateBox* dt開始_;
    desk::DateBox* dt終了_;
    QComboBox* cmb担当_;
    QComboBox* cmb用件1_;
    QComboBox* cmb用件2_;
    ui::PrintChoice* selEnt_;
    ui::BusyNotice* lblMsg_;
    QLabel* lbl集計_;
    QTabWidget* tab統計_;
    Figures figures_;
    Conditions shown_; // the conditions of the figures shown
};

// Opens the statistics from another screen, read for the given conditions.
void OpenTokei(QWidget* opener, const Conditions& conditions);

} // namespace stats
