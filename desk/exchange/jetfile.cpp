/*
 * Reads an Access 97 (Jet 3) or 2000 (Jet 4) database file through libmdb and decodes each stored
 * value from its raw bytes. JetFile::open checks the file header, version and size before libmdb
 * touches the file, then keeps the libmdb handle in a Handle and lists the user tables. readTable
 * goes through a table's rows, turns each field into a QVariant by column type, follows memo and
 * OLE data that lives on other pages, and passes each row to the caller's callback. It stops with
 * an error at the first row it cannot read.
 */
#include "exchange/jetfile.h"

#include "exchange/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstring>

extern "C" {
#include <mdbtools.h>
}

namespace exchange {
namespace {

// Only the low 13 bits of a row's start are kept as its offset within the page; the rest is
// cleared before the row is cracked.
constexpr int kOffsetMask = 0x1fff;

// Little-endian 32-bit read: bytes 01 02 00 00 give 0x0201 = 513.
quint32 le32(const unsigned char* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

// Jet 4 text: UTF-16LE, or with the FF FE mark a run of one-byte
// characters (high byte zero) and two-byte stretches, switched by a zero
// byte.
QString jet4Text(const unsigned char* p, int n) {
    // Example: FF FE 41 42 00 E5 65 gives "AB" one byte per character, then the zero switches to
    // two-byte mode, and E5 65 gives U+65E5.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        QString out;
        out.reserve(n);
        bool compressed = true;
        int i = 2;
        while (i < n) {
            if (p[i] == 0) {
                compressed = !compressed;
                ++i;
                continue;
            }
            if (compressed) {
                out.append(QChar(char16_t(p[i])));
                ++i;
            } else {
                // A trailing odd byte in two-byte mode is dropped.
                if (i + 1 >= n) {
                    break;
                }
                out.append(QChar(char16_t(p[i] | p[i + 1] << 8)));
                i += 2;
            }
        }
        return out;
    }
    // Without the mark the bytes are plain UTF-16LE; n / 2 code units are read, so an odd last
    // byte is ignored.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(p), n / 2);
}

// Halves of surrogate pairs standing alone are no characters: each becomes
// U+FFFD, and the count says how many there were.
int replaceLoneSurrogates(QString& s) {
    int bad = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A valid high/low pair is skipped whole, so only unpaired halves reach the replacement
        // branch.
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (c.isSurrogate()) {
            s[i] = QChar(0xFFFD);
            ++bad;
        }
    }
    return bad;
}

} // namespace

// Example: -1.25 gives days -1 and fraction 0.25, which is 21600 seconds, so the result is
// 1899-12-29 06:00.
QDateTime jetDateTime(double value) {
    // Before 1899-12-30 the fraction counts forward from the day's start
    // while the whole part counts back.
    double days = std::trunc(value);
    double fraction = std::fabs(value - days);
    qint64 seconds = std::llround(fraction * 86400.0);
    // Rounding can reach a whole day, as 0.9999999 does: the day then moves one step away from
    // zero and the time starts again at midnight.
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    // The file holds wall-clock moments without a zone. Taken as UTC they
    // keep their digits even where local time skips an hour.
    return QDateTime(date, QTime(0, 0).addSecs(int(seconds)), Qt::UTC);
}

// Owns the libmdb handle, so every early return after mdb_open closes the file when the JetFile is
// destroyed.
struct JetFile::Handle {
    MdbHandle* mdb = nullptr;
    ~Handle() {
        if (mdb) {
            mdb_close(mdb);
        }
    }
};

JetFile::~JetFile() = default;

// Sets *why and *error on each refusal and returns null. The header and size checks run before
// libmdb opens the file.
std::unique_ptr<JetFile> JetFile::open(const QString& path, Refusal* why, QString* error) {
    *why = None;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = Unreadable;
        *error = f.errorString();
        return nullptr;
    }
    // The first 0x20 bytes hold the format signature at offset 4 and the version at 0x14.
    const QByteArray head = f.read(0x20);
    f.close();
    if (head.mid(4, 15) == "Standard ACE DB") {
        *why = NewerFormat;
        *error = QStringLiteral("Access 2007 以降の形式 (accdb) です");
        return nullptr;
    }
    if (head.mid(4, 15) != "Standard Jet DB" || head.size() < 0x18) {
        *why = NotJet;
        *error = QStringLiteral("Jet 形式のデータベースファイルではありません");
        return nullptr;
    }
    const quint32 version = le32(reinterpret_cast<const unsigned char*>(head.constData()) + 0x14);
    if (version > MDB_VER_JET4) {
        *why = NewerFormat;
        *error = QStringLiteral("Access 2007 以降の形式です");
        return nullptr;
    }
    // Example: Jet 3 uses 2048-byte pages, so the file must be at least 6144 bytes and a whole
    // multiple of 2048.
    const qint64 pageSize = version == MDB_VER_JET3 ? 2048 : 4096;
    if (QFileInfo(path).size() < pageSize * 3 || QFileInfo(path).size() % pageSize != 0) {
        *why = Damaged;
        *error = QStringLiteral("ファイルの大きさがページの倍数ではありません");
        return nullptr;
    }

    // Names of Access 97 tables and fields are in the Japanese code page;
    // libmdb reads which one from the environment when it opens the file.
    qputenv("MDB_JET3_CHARSET", "CP932");
    qputenv("MDBICONV", "UTF-8");
    std::unique_ptr<JetFile> file(new JetFile);
    // The Handle exists before mdb_open, so a failed open still leaves the JetFile ready to be
    // destroyed.
    file->h_ = std::make_unique<Handle>();
    file->h_->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!file->h_->mdb) {
        *why = Damaged;
        *error = QStringLiteral("データベースとして開けません");
        return nullptr;
    }
    MdbHandle* mdb = file->h_->mdb;
    file->version_ = mdb->f->jet_version == MDB_VER_JET3 ? Jet3 : Jet4;
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        *why = Damaged;
        *error = QStringLiteral("表の一覧が読めません");
        return nullptr;
    }
    // The catalogue also lists system tables and other objects; only user tables are kept.
    for (guint i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry)) {
            file->tables_ << QString::fromUtf8(entry->object_name);
        }
    }
    return file;
}

// Frees the table definition after reading its row count.
int JetFile::rowCount(const QString& table) {
    QByteArray name = table.toUtf8();
    MdbTableDef* def = mdb_read_table_by_name(h_->mdb, name.data(), MDB_TABLE);
    if (!def) {
        return -1;
    }
    const int n = int(def->num_rows);
    mdb_free_tabledef(def);
    return n;
}

bool JetFile::readTable(const QString& table, QVector<JetColumn>* columns,
                        const std::function<bool(const QVariantList&)>& row,
                        QVector<JetProblem>* problems, QString* error) {
    MdbHandle* mdb = h_->mdb;
    QByteArray name = table.toUtf8();
    MdbTableDef* def = mdb_read_table_by_name(mdb, name.data(), MDB_TABLE);
    if (!def) {
        *error = QStringLiteral("表 %1 の定義が読めません").arg(table);
        return false;
    }
    // Frees the table definition on every return below, including the early stop from the row
    // callback.
    struct Free {
        MdbTableDef* t;
        ~Free() { mdb_free_tabledef(t); }
    } freeDef{def};
    // The column count must be between 1 and MDB_MAX_COLS, which bounds the fields buffer sized
    // from it.
    if (!mdb_read_columns(def) || def->num_cols == 0 || def->num_cols > MDB_MAX_COLS) {
        *error = QStringLiteral("表 %1 の列が読めません").arg(table);
        return false;
    }
    columns->clear();
    for (guint i = 0; i < def->num_cols; ++i) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, i));
        columns->push_back({QString::fromUtf8(col->name), col->col_type, col->col_size});
    }

    const bool jet3 = version_ == Jet3;
    const int pageSize = int(mdb->fmt->pg_size);
    std::vector<MdbField> fields(def->num_cols);
    int rowNo = 0;
    bool broken = false;
    QString why;
    // A memo longer than its row lives on separate pages, as one row
    // there or as a chain of rows each naming the next.
    auto readMemo = [&](const unsigned char* head, int siz, const unsigned char* inlineData,
                        QByteArray* out) -> bool {
        // head is the memo field: a 32-bit length word with flags, then the page/row of its data.
        // The top flag bit means the data follows inline, 0x40000000 means one external row, and
        // no flag means a chain whose rows each start with the next row's page/row.
        if (siz < MDB_MEMO_OVERHEAD) {
            return false;
        }
        const quint32 lenFlags = le32(head);
        const quint32 length = lenFlags & 0x3fffffff;
        if (lenFlags & 0x80000000u) {
            if (int(length) > siz - MDB_MEMO_OVERHEAD) {
                return false;
            }
            out->append(reinterpret_cast<const char*>(inlineData), int(length));
            return true;
        }
        quint32 pgRow = le32(head + 4);
        const bool single = lenFlags & 0x40000000u;
        int hops = 0;
        // The loop runs until the chain ends or enough bytes are gathered. The hop cap stops a
        // chain that loops back on itself.
        while (pgRow != 0 && quint32(out->size()) < length) {
            void* buf = nullptr;
            int start = 0;
            size_t len = 0;
            if (++hops > 100000 || mdb_find_pg_row(mdb, int(pgRow), &buf, &start, &len) != 0 ||
                start + int(len) > pageSize) {
                return false;
            }
            const auto* p = static_cast<const unsigned char*>(buf) + start;
            if (single) {
                out->append(reinterpret_cast<const char*>(p), int(std::min<size_t>(len, length)));
                break;
            }
            if (len < 4) {
                return false;
            }
            pgRow = le32(p);
            out->append(reinterpret_cast<const char*>(p + 4), int(len - 4));
        }
        if (quint32(out->size()) < length) {
            return false;
        }
        // Bytes past the declared length are cut: a 6000-byte memo gathered as 4000 + 3000 keeps
        // 6000.
        out->truncate(int(length));
        return true;
    };

    mdb_rewind_table(def);
    while (!broken && mdb_fetch_row(def)) {
        ++rowNo;
        int start = 0;
        size_t len = 0;
        // The row passed to mdb_find_row is cur_row - 1, the one mdb_fetch_row has just returned.
        if (mdb_find_row(mdb, int(def->cur_row) - 1, &start, &len) != 0) {
            broken = true;
            why = QStringLiteral("行 %1 の位置が読めません").arg(rowNo);
            break;
        }
        start &= kOffsetMask;
        // Every column must come back from the crack, or the row counts as unreadable.
        const int n = mdb_crack_row(def, start, len, fields.data());
        if (n != int(def->num_cols)) {
            broken = true;
            why = QStringLiteral("行 %1 が読めません").arg(rowNo);
            break;
        }
        // Starts with a null QVariant for each column, so Null fields need no assignment.
        QVariantList values(def->num_cols);
        for (int i = 0; i < n; ++i) {
            const MdbField& fld = fields[i];
            const int c = fld.colnum;
            if (c < 0 || c >= int(def->num_cols)) {
                broken = true;
                break;
            }
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(def->columns, c));
            const auto* p = static_cast<const unsigned char*>(fld.value);
            const int siz = fld.siz;
            // Yes/No keeps its value in the null mask itself.
            if (col->col_type == MDB_BOOL) {
                values[c] = QVariant(!fld.is_null);
                continue;
            }
            if (fld.is_null) {
                continue;
            }
            // A field whose bytes would run past the page stops the table rather than reading
            // outside it.
            if (siz < 0 || fld.start < 0 || fld.start + siz > pageSize) {
                broken = true;
                why = QStringLiteral("行 %1 の %2 が読めません").arg(rowNo).arg(col->name);
                break;
            }
            auto problem = [&](const QString& what) {
                if (problems) {
                    problems->push_back({table, rowNo, QString::fromUtf8(col->name), what});
                }
            };
            // Empty text is returned as an empty, non-null QString, so it stays distinct from
            // Null. Each undecodable character is counted as a problem against this row and field.
            auto text = [&](const unsigned char* b, int size) -> QString {
                if (size == 0) {
                    return QString(QLatin1String(""));
                }
                if (jet3) {
                    int bad = 0;
                    QString s = fromCp932(QByteArray(reinterpret_cast<const char*>(b), size), &bad);
                    if (bad) {
                        problem(QStringLiteral("%1 文字を読めません").arg(bad));
                    }
                    return s;
                }
                QString s = jet4Text(b, size);
                if (const int bad = replaceLoneSurrogates(s)) {
                    problem(QStringLiteral("%1 文字を読めません").arg(bad));
                }
                return s;
            };
            switch (col->col_type) {
            case MDB_BYTE:
                values[c] = siz >= 1 ? QVariant(int(p[0])) : QVariant();
                break;
            case MDB_INT:
                // Going through qint16 sign-extends: bytes FF FF give -1.
                values[c] = siz >= 2 ? QVariant(int(qint16(p[0] | p[1] << 8))) : QVariant();
                break;
            case MDB_LONGINT:
                values[c] = siz >= 4 ? QVariant(int(qint32(le32(p)))) : QVariant();
                break;
            case MDB_FLOAT:
                if (siz >= 4) {
                    float f;
                    std::memcpy(&f, p, 4);
                    values[c] = double(f);
                }
                break;
            case MDB_DOUBLE:
            case MDB_DATETIME:
                if (siz >= 8) {
                    double d;
                    std::memcpy(&d, p, 8);
                    if (col->col_type == MDB_DOUBLE) {
                        values[c] = d;
                    } else if (std::isfinite(d) && std::fabs(d) < 3000000.0) {
                        values[c] = jetDateTime(d);
                    } else {
                        broken = true;
                        why = QStringLiteral("行 %1 の %2 は日付ではありません")
                                  .arg(rowNo)
                                  .arg(QString::fromUtf8(col->name));
                    }
                }
                break;
            case MDB_MONEY:
                if (siz >= 8) {
                    qint64 v;
                    std::memcpy(&v, p, 8);
                    // Money is a 64-bit integer scaled by 10000: 12345 gives 1.2345.
                    values[c] = double(v) / 10000.0;
                }
                break;
            case MDB_TEXT:
                values[c] = text(p, siz);
                break;
            case MDB_MEMO: {
                QByteArray bytes;
                // Inline memo bytes come right after the MDB_MEMO_OVERHEAD-byte header.
                if (!readMemo(p, siz, p + MDB_MEMO_OVERHEAD, &bytes)) {
                    broken = true;
                    why = QStringLiteral("行 %1 の %2 (メモ) が読めません")
                              .arg(rowNo)
                              .arg(QString::fromUtf8(col->name));
                    break;
                }
                values[c] = text(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                 int(bytes.size()));
                break;
            }
            case MDB_OLE: {
                QByteArray bytes;
                // OLE data that cannot be gathered is left as Null instead of stopping the table.
                if (readMemo(p, siz, p + MDB_MEMO_OVERHEAD, &bytes)) {
                    values[c] = bytes;
                }
                break;
            }
            default:
                // Other types are passed on as their raw bytes.
                values[c] = QByteArray(reinterpret_cast<const char*>(p), siz);
                break;
            }
            if (broken) {
                break;
            }
        }
        if (broken) {
            break;
        }
        // The callback asking to stop counts as success and skips the row-count check below.
        if (!row(values)) {
            return true;
        }
    }
    // Reading fewer rows than the definition counts means that pages were lost along the way.
    if (!broken && quint32(rowNo) != def->num_rows) {
        broken = true;
        why = QStringLiteral("%1 行のはずが %2 行しか読めません").arg(def->num_rows).arg(rowNo);
    }
    if (broken) {
        *error = QStringLiteral("表 %1: %2")
                     .arg(table, why.isEmpty() ? QStringLiteral("壊れています") : why);
        return false;
    }
    return true;
}

} // namespace exchange
