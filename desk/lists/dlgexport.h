#pragma once
// DlgExport: the format of an export from a list (Excel workbook, CSV in
// UTF-8 or Shift_JIS, vCard for customers), then the file to write. The
// writing itself is the exchange unit's.

#include <QDialog>
#include <functional>

#include "exchange/exporter.h"

class QRadioButton;

namespace desk {

class DlgExport : public QDialog {
public:
    enum Format { Xlsx, CsvUtf8, CsvSjis, VCard };
    // table gives the rows to write; codes the customers for vCard (an
    // empty function: no vCard choice).
    DlgExport(const QString& what, std::function<exchange::ExportTable()> table,
              std::function<QList<int>()> codes, QWidget* parent);

    void setFormat(Format f);
    Format format() const;
    // Asks for the file, writes it and says how it went; true when written.
    bool Export();

private:
    std::function<exchange::ExportTable()> table_;
    std::function<QList<int>()> codes_;
    QString what_;
    QRadioButton* opt_[4] = {};
};

} // namespace desk
