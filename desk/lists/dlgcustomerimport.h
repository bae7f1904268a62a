#pragma once
// DlgCustomerImport, the customer list's 取込: a CSV sheet or a vCard file
// shown before it is stored. The encoding can be changed, each column goes
// to a field, duplicates are marked and one choice is made per kind; the
// reading, mapping and storing are the exchange unit's.

#include <QDialog>

#include "exchange/customerimport.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace desk {

class DlgCustomerImport : public QDialog {
public:
    explicit DlgCustomerImport(QWidget* parent = nullptr);

    // Reads the file (guessing encoding and mapping) and shows the preview.
    bool openFile(const QString& path);
    void setEncoding(exchange::Encoding e);
    void setMapping(int column, exchange::Target t);
    void setChoices(exchange::Choice numbers, exchange::Choice names);
    const exchange::Preview& preview() const { return preview_; }
    // 取込: asks, stores in one transaction and tells the counts.
    bool Store();

private:
    void reread();
    void showMapping();
    void showPreview();

    QString path_;
    QByteArray bytes_;
    bool vcard_ = false;
    exchange::Sheet sheet_;
    QVector<exchange::Target> mapping_;
    exchange::Preview preview_;
    QLineEdit* txtFile_;
    QComboBox* cmbEncoding_;
    QTableWidget* gridColumns_;
    QTableWidget* gridPreview_;
    QLabel* lblCounts_;
    QComboBox* cmbNumbers_;
    QComboBox* cmbNames_;
    bool filling_ = false;
};

} // namespace desk
