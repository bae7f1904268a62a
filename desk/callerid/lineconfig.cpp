/*
 * Reads the serial line's values from the database, applies them to a SerialLine and opens it.
 * SetCommInfo reads the 自社情報 row first and, only when that gives no TA, a fixed row of 通信マスタ. Each
 * field replaces the LineValues default only when it reads cleanly. The result goes to the line as
 * port and settings text. openLine then opens the port and either forces fixed settings or sends
 * the adapter an AT command, depending on whether the TA is one of the two INS models.
 */
#include "callerid/lineconfig.h"

#include "callerid/decoder.h"
#include "callerid/serialline.h"
#include "core/db/database.h"

namespace callerid {

// Gives the form LineSettings::parse reads: baud 9600, parity e, 7 data bits and 1 stop bit give
// "9600,e,7,1".
QString LineValues::settingsText() const {
    return QStringLiteral("%1,%2,%3,%4").arg(baud).arg(parity).arg(dataBits).arg(stopBits);
}

QString parityLetter(const QString& stored) {
    if (stored == QStringLiteral("なし")) {
        return QStringLiteral("n");
    }
    if (stored == QStringLiteral("偶数")) {
        return QStringLiteral("e");
    }
    if (stored == QStringLiteral("奇数")) {
        return QStringLiteral("o");
    }
    // An unknown or null name gives empty, which parity() below takes as "keep the current
    // letter".
    return {};
}

bool isInsTerminalAdapter(const QString& ta) {
    return ta == models::kInsV30 || ta == models::kInsV8;
}

namespace {

// Numbers may be stored as digits in text fields.
void number(const core::db::Recordset& rs, const char* field, int& target) {
    const QVariant v = rs.field(QString::fromUtf8(field));
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    // A null field, or one that is no integer after trimming, leaves target as it was: " 9600 "
    // sets 9600, while "" keeps the default.
    if (!v.isNull() && ok) {
        target = n;
    }
}

void parity(const core::db::Recordset& rs, QString& target) {
    const QString letter = parityLetter(rs.field(QStringLiteral("パリティ")).toString());
    if (!letter.isEmpty()) {
        target = letter;
    }
}

} // namespace

void SetCommInfo(core::db::Database& data, LineValues& v, SerialLine& line) {
    {
        core::db::Recordset rs = data.openRecordset(QStringLiteral("SELECT * FROM 自社情報 "));
        if (rs.isOpen() && !rs.eof()) {
            v.ta = rs.field(QStringLiteral("TA")).toString();
            if (const QVariant a = rs.field(QStringLiteral("NAdapter")); !a.isNull()) {
                v.nAdapter = a.toString();
            }
            number(rs, "データビット", v.dataBits);
            number(rs, "ボーレート", v.baud);
            number(rs, "ポート番号", v.port);
            number(rs, "ストップビット", v.stopBits);
            parity(rs, v.parity);
        }
    }
    // An empty TA means nothing usable was read, whether there was no row or an empty field. The
    // fallback row then overrides every field it carries.
    if (v.ta.isEmpty()) {
        core::db::Recordset rs = data.openRecordset(QStringLiteral(
            "select * from 通信マスタ where NAdapter= 'ナンバーディスプレイアダプタ３０'"));
        if (rs.isOpen() && !rs.eof()) {
            v.ta = rs.field(QStringLiteral("TA")).toString();
            v.nAdapter = rs.field(QStringLiteral("NAdapter")).toString();
            parity(rs, v.parity);
            number(rs, "データビット", v.dataBits);
            number(rs, "ボーレート", v.baud);
            number(rs, "ポート番号", v.port);
            number(rs, "ストップビット", v.stopBits);
        }
    }
    line.setCommPort(v.port);
    line.setSettings(v.settingsText());
}

bool openLine(SerialLine& line, const LineValues& values) {
    if (line.portOpen()) {
        return true;
    }
    if (!line.setPortOpen(true)) {
        return false;
    }
    // Other adapters get fixed settings after opening, whatever SetCommInfo applied. Because parse
    // lowercases the parity, "E" reads as even parity.
    if (!isInsTerminalAdapter(values.ta)) {
        line.setSettings(QStringLiteral("9600,E,7,1"));
    } else {
        line.output(QByteArrayLiteral("AT$12=0\r"));
    }
    return true;
}

} // namespace callerid
