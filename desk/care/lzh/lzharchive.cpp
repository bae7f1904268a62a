/*
 * Creates, lists, verifies and extracts LZH archives. create writes level-2 headers and -lh5- or
 * stored -lh0- data itself, while reading goes through the lhasa reader wrapped in Reader.
 * decodeCurrent streams one member through a sink and checks its length and CRC. verify throws the
 * data away, and extract stages it in QSaveFile objects. extract reads the archive twice: first it
 * checks every member name against the wanted list, then it decodes, and it commits files only
 * after every member has decoded.
 */
#include "care/lzh/lzharchive.h"

#include "care/lzh/crc16.h"
#include "care/lzh/lh5encoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <memory>
#include <vector>

extern "C" {
#include <lhasa.h>
}

namespace lzh {
namespace {

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Little-endian, the order of every header field.
void put16(QByteArray& b, quint16 v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
void put32(QByteArray& b, quint32 v) {
    put16(b, quint16(v & 0xFFFF));
    put16(b, quint16(v >> 16));
}

// A level-2 header: the fixed part, then extended headers (header CRC, file
// name, Unix permissions), each followed by the size of the next.
QByteArray level2Header(const char* method, quint32 packed, quint32 original, quint32 time,
                        quint16 crc, const QByteArray& name, quint16 permissions) {
    QByteArray h;
    put16(h, 0); // whole header size, set below
    h.append(method, 5);
    put32(h, packed);
    put32(h, original);
    put32(h, time);
    h.append(char(0x20));
    h.append(char(2)); // level
    put16(h, crc);
    h.append('U');
    // Each extended-header size counts its type byte, its data and the next size field: 1 + 2 + 2
    // = 5 here.
    put16(h, 5);
    h.append(char(0x00));
    // Remembered so the CRC, computed over the finished header while this field is still zero, can
    // be patched in.
    const int crcAt = int(h.size());
    put16(h, 0);
    // One type byte, the name, and two size bytes; e.g. a 5-byte name gives 8.
    put16(h, quint16(3 + name.size()));
    h.append(char(0x01));
    h.append(name);
    put16(h, 5);
    h.append(char(0x50));
    put16(h, permissions);
    // A next size of 0 ends the extended headers.
    put16(h, 0);
    // A header whose size has a zero low byte would read as the archive's end.
    if ((h.size() & 0xFF) == 0) {
        // The header is 39 bytes plus the name, so a 217-byte name makes 256 and gets one pad
        // byte.
        h.append(char(0));
    }
    // Size is stored before the CRC is taken, so the CRC covers it.
    h[0] = char(h.size() & 0xFF);
    h[1] = char((h.size() >> 8) & 0xFF);
    const quint16 headerCrc = Crc16::of(h.constData(), std::size_t(h.size()));
    h[crcAt] = char(headerCrc & 0xFF);
    h[crcAt + 1] = char(headerCrc >> 8);
    return h;
}

// Owns the lhasa stream and reader; the destructor frees whichever open created, so a failed open
// still cleans up.
struct Reader {
    LHAInputStream* stream = nullptr;
    LHAReader* reader = nullptr;
    ~Reader() {
        if (reader) {
            // The reader is freed before the stream it reads from.
            lha_reader_free(reader);
        }
        if (stream) {
            lha_input_stream_free(stream);
        }
    }
    Result open(const QString& path) {
        if (!QFileInfo(path).isFile()) {
            return Result::failure(
                QStringLiteral("%1: 書庫ファイルがありません").arg(native(path)));
        }
        QByteArray name = QFile::encodeName(path);
        stream = lha_input_stream_from(name.data());
        if (!stream) {
            return Result::failure(
                QStringLiteral("%1: 書庫ファイルを開けません").arg(native(path)));
        }
        reader = lha_reader_new(stream);
        if (!reader) {
            return Result::failure(
                QStringLiteral("%1: 書庫ファイルを読めません").arg(native(path)));
        }
        return {};
    }
};

// Any path part is prepended to the file name, so isSafeMemberName later sees it too.
QString memberName(const LHAFileHeader* h) {
    QString name;
    if (h->path) {
        name = QString::fromLocal8Bit(h->path);
    }
    if (h->filename) {
        name += QString::fromLocal8Bit(h->filename);
    }
    return name;
}

Member toMember(const LHAFileHeader* h) {
    Member m;
    m.name = memberName(h);
    m.method = QString::fromLatin1(h->compress_method, int(qstrnlen(h->compress_method, 5)));
    m.size = qint64(h->length);
    m.packedSize = qint64(h->compressed_length);
    m.crc = h->crc;
    m.modified = QDateTime::fromSecsSinceEpoch(h->timestamp);
    return m;
}

// Decodes the current member, handing each piece to sink, and checks its
// length and CRC against the header.
template <typename Sink>
Result decodeCurrent(LHAReader* reader, const LHAFileHeader* h, const QString& archive, Sink sink) {
    const QString name = memberName(h);
    // CRC and total are updated before sink sees each 64 KiB piece.
    std::vector<char> buf(1 << 16);
    Crc16 crc;
    std::size_t total = 0;
    for (;;) {
        const std::size_t n = lha_reader_read(reader, buf.data(), buf.size());
        // A zero count ends the loop; a member cut short then fails the length check below.
        if (n == 0) {
            break;
        }
        crc.add(buf.data(), n);
        total += n;
        if (!sink(buf.data(), n)) {
            return Result::failure(
                QStringLiteral("%1: %2 を書き込めません").arg(native(archive), name));
        }
    }
    if (total != h->length || crc.value() != h->crc) {
        return Result::failure(
            QStringLiteral("%1: %2 が壊れています (CRC エラー)").arg(native(archive), name));
    }
    return {};
}

} // namespace

bool isSafeMemberName(const QString& name) {
    // A substring test, so a name like a..b is refused as well.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')) || name.contains(QStringLiteral(".."))) {
        return false;
    }
    for (QChar c : name) {
        if (c.unicode() < 0x20) {
            return false;
        }
    }
    return name != QStringLiteral(".");
}

Result create(const QString& archivePath, const QList<Source>& sources) {
    // QSaveFile writes to a temporary file; any return before commit discards it and leaves an
    // existing archive untouched.
    QSaveFile out(archivePath);
    if (!out.open(QIODevice::WriteOnly)) {
        return Result::failure(QStringLiteral("%1: 書庫ファイルを作れません (%2)")
                                   .arg(native(archivePath), out.errorString()));
    }
    for (const Source& s : sources) {
        if (!isSafeMemberName(s.storedName)) {
            return Result::failure(QStringLiteral("%1: 格納名が不正です").arg(s.storedName));
        }
        QFile in(s.path);
        if (!in.open(QIODevice::ReadOnly)) {
            return Result::failure(
                QStringLiteral("%1: 読めません (%2)").arg(native(s.path), in.errorString()));
        }
        const qint64 size = in.size();
        // Header size fields are 32 bits wide.
        if (size > qint64(0xFFFFFFFFu)) {
            return Result::failure(
                QStringLiteral("%1: 4 GB を超えるファイルは格納できません").arg(native(s.path)));
        }
        const uchar* data = nullptr;
        QByteArray whole;
        if (size > 0) {
            // Maps the file when possible; otherwise reads it whole and demands the full size.
            data = in.map(0, size);
            if (!data) {
                whole = in.readAll();
                if (whole.size() != size) {
                    return Result::failure(QStringLiteral("%1: 読めません").arg(native(s.path)));
                }
                data = reinterpret_cast<const uchar*>(whole.constData());
            }
        }
        // The CRC covers the uncompressed bytes; an empty file stores 0 and no data.
        const quint16 crc = size > 0 ? Crc16::of(data, std::size_t(size)) : 0;
        std::vector<std::uint8_t> packed;
        if (size > 0) {
            packed = encodeLh5(data, std::size_t(size));
        }
        // Output that is not strictly smaller is stored raw as -lh0-; e.g. 100 bytes packing to
        // 100 are stored.
        const bool shrinks = size > 0 && qint64(packed.size()) < size;
        const QFileInfo info(s.path);
        // Regular-file mode with owner read and write copied from the file and read for group and
        // others always; e.g. a writable file gives 0100644.
        const auto perms =
            quint16(0100000 | (info.permissions() & QFileDevice::ReadOwner ? 0400 : 0) |
                    (info.permissions() & QFileDevice::WriteOwner ? 0200 : 0) | 044);
        const QByteArray header = level2Header(
            shrinks ? "-lh5-" : "-lh0-", quint32(shrinks ? packed.size() : std::size_t(size)),
            quint32(size), quint32(info.lastModified().toSecsSinceEpoch()), crc,
            s.storedName.toLocal8Bit(), perms);
        bool written = out.write(header) == header.size();
        if (shrinks) {
            written = written && out.write(reinterpret_cast<const char*>(packed.data()),
                                           qint64(packed.size())) == qint64(packed.size());
        } else if (size > 0) {
            written = written && out.write(reinterpret_cast<const char*>(data), size) == size;
        }
        if (!written) {
            return Result::failure(QStringLiteral("%1: 書き込めません (%2)")
                                       .arg(native(archivePath), out.errorString()));
        }
    }
    // A single zero byte after the last member marks the archive's end, which is why headers avoid
    // a zero low size byte.
    out.write("\0", 1);
    if (!out.commit()) {
        return Result::failure(
            QStringLiteral("%1: 書き込めません (%2)").arg(native(archivePath), out.errorString()));
    }
    return {};
}

Result list(const QString& archivePath, QList<Member>* members) {
    Reader r;
    if (Result opened = r.open(archivePath); !opened) {
        return opened;
    }
    members->clear();
    while (LHAFileHeader* h = lha_reader_next_file(r.reader)) {
        members->append(toMember(h));
    }
    // An archive that yields no headers, including a file that is not LZH at all, fails here
    // instead of listing nothing.
    if (members->isEmpty()) {
        return Result::failure(
            QStringLiteral("%1: LZH 書庫ではありません").arg(native(archivePath)));
    }
    return {};
}

Result verify(const QString& archivePath) {
    Reader r;
    if (Result opened = r.open(archivePath); !opened) {
        return opened;
    }
    int count = 0;
    while (LHAFileHeader* h = lha_reader_next_file(r.reader)) {
        ++count;
        // The sink accepts and drops each piece, so only the length and CRC checks matter.
        if (Result ok = decodeCurrent(r.reader, h, archivePath,
                                      [](const char*, std::size_t) { return true; });
            !ok) {
            return ok;
        }
    }
    if (count == 0) {
        return Result::failure(
            QStringLiteral("%1: LZH 書庫ではありません").arg(native(archivePath)));
    }
    return {};
}

Result extract(const QString& archivePath, const QString& targetDir, const QStringList& wanted) {
    // First the names alone: one bad member refuses the whole archive.
    QList<Member> members;
    if (Result listed = list(archivePath, &members); !listed) {
        return listed;
    }
    // Case-insensitive lookup that returns the caller's spelling, used for duplicate checks and as
    // the name written; empty means not wanted.
    auto wantedSpelling = [&](const QString& name) -> QString {
        for (const QString& w : wanted) {
            if (name.compare(w, Qt::CaseInsensitive) == 0) {
                return w;
            }
        }
        return {};
    };
    QStringList seen;
    for (const Member& m : members) {
        if (!isSafeMemberName(m.name)) {
            return Result::failure(QStringLiteral("%1: 格納名 \"%2\" は展開できません")
                                       .arg(native(archivePath), m.name));
        }
        const QString w = wantedSpelling(m.name);
        if (w.isEmpty()) {
            return Result::failure(QStringLiteral("%1: 予期しないファイル \"%2\" が含まれています")
                                       .arg(native(archivePath), m.name));
        }
        // Entries with method -lhd- are refused as non-files.
        if (m.method == QStringLiteral("-lhd-")) {
            return Result::failure(QStringLiteral("%1: \"%2\" はファイルではありません")
                                       .arg(native(archivePath), m.name));
        }
        // Duplicates compare case-insensitively, so A.TXT and a.txt clash.
        if (seen.contains(w, Qt::CaseInsensitive)) {
            return Result::failure(QStringLiteral("%1: \"%2\" が二度格納されています")
                                       .arg(native(archivePath), m.name));
        }
        seen << w;
    }
    // Every wanted name must also be present.
    for (const QString& w : wanted) {
        if (!seen.contains(w, Qt::CaseInsensitive)) {
            return Result::failure(
                QStringLiteral("%1: %2 が含まれていません").arg(native(archivePath), w));
        }
    }

    // Then the data, each member into a temporary file beside its place;
    // nothing replaces a file until every member has passed its CRC.
    Reader r;
    // The archive is opened afresh for the data pass.
    if (Result opened = r.open(archivePath); !opened) {
        return opened;
    }
    std::vector<std::unique_ptr<QSaveFile>> staged;
    while (LHAFileHeader* h = lha_reader_next_file(r.reader)) {
        // Named with the wanted spelling, not the archive's, and left uncommitted until the loop
        // ends.
        auto file =
            std::make_unique<QSaveFile>(QDir(targetDir).filePath(wantedSpelling(memberName(h))));
        if (!file->open(QIODevice::WriteOnly)) {
            return Result::failure(QStringLiteral("%1: 書き込めません (%2)")
                                       .arg(native(file->fileName()), file->errorString()));
        }
        QSaveFile* f = file.get();
        if (Result ok = decodeCurrent(
                r.reader, h, archivePath,
                [f](const char* p, std::size_t n) { return f->write(p, qint64(n)) == qint64(n); });
            !ok) {
            return ok;
        }
        // Kept alive, since destroying an uncommitted QSaveFile discards its data.
        staged.push_back(std::move(file));
    }
    // Fewer members on the second read than the first means the archive was cut short.
    if (staged.size() != std::size_t(members.size())) {
        return Result::failure(
            QStringLiteral("%1: 書庫が途中で切れています").arg(native(archivePath)));
    }
    // Only here are target files replaced, one commit each.
    for (auto& f : staged) {
        if (!f->commit()) {
            return Result::failure(QStringLiteral("%1: 書き込めません (%2)")
                                       .arg(native(f->fileName()), f->errorString()));
        }
    }
    return {};
}

} // namespace lzh
