/*
 * Finds and checks the folder that stands for drive A on a system without drive letters.
 * floppyRoot prefers the folder named in drives.conf, accepted only while it lies on another
 * device than its parent. Otherwise it takes the first mount in the mount table whose block device
 * sysfs marks removable. GoodDrive adds the fstab-against-mount-table check of mediumMounted and a
 * statvfs call, and WriteTest writes and removes a probe file on top of that.
 */
#include "care/backup/floppydrive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace care {
namespace {

// Mount tables escape blanks and tabs in paths as octal.
QString unescapeMount(const QString& field) {
    QString out;
    for (int i = 0; i < field.size(); ++i) {
        // A backslash followed by three characters is read as octal, so /media/my\040disk becomes
        // "/media/my disk"; anything that is not octal is copied as it stands.
        if (field[i] == QLatin1Char('\\') && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// "sdb1" → whether the disk it belongs to reports itself removable.
bool removableDevice(const QString& sysBlock, const QString& name) {
    const QString dev = sysBlock + QLatin1Char('/') + name;
    // A partition's folder has no removable file, so the folder above it, its disk, is tried next.
    // The first file that opens decides, and none gives false.
    for (const QString& f :
         {dev + QStringLiteral("/removable"), dev + QStringLiteral("/../removable")}) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly)) {
            return file.readAll().trimmed() == "1";
        }
    }
    return false;
}

// The mount points (second fields) of a table in fstab's format.
QStringList mountPoints(const QString& table) {
    QStringList points;
    QFile file(table);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return points;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const QStringList f =
            line.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Only absolute second fields count, which leaves out entries such as swap; comment lines
        // are skipped after trimming.
        if (f.size() >= 2 && f[1].startsWith(QLatin1Char('/'))) {
            points << QDir::cleanPath(unescapeMount(f[1]));
        }
    }
    return points;
}

} // namespace

bool mediumMounted(const QString& root, const QString& fsTable, const QString& mountTable) {
    const QFileInfo info(root);
    const QString path = info.canonicalFilePath().isEmpty()
                             ? QDir::cleanPath(info.absoluteFilePath())
                             : info.canonicalFilePath();
    QString owner; // the deepest mount point the table names for root
    // The deepest match wins: with /media and /media/floppy in the table, /media/floppy/sub
    // belongs to /media/floppy. "/" is never taken, so a root under no listed point passes.
    for (const QString& m : mountPoints(fsTable)) {
        if (m != QStringLiteral("/") && (path == m || path.startsWith(m + QLatin1Char('/'))) &&
            m.size() > owner.size()) {
            owner = m;
        }
    }
    return owner.isEmpty() || mountPoints(mountTable).contains(owner);
}

QString configuredFloppyRoot(const QString& dataDir) {
    QFile conf(QDir(dataDir).filePath(QStringLiteral("drives.conf")));
    if (!conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream in(&conf);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0 &&
            line.left(eq).trimmed().compare(QStringLiteral("A"), Qt::CaseInsensitive) == 0) {
            // The first line whose key is A, in either case, wins, with blanks allowed on both
            // sides of =, so "a = /mnt/fd/" gives /mnt/fd.
            return QDir::cleanPath(line.mid(eq + 1).trimmed());
        }
    }
    return {};
}

QString firstRemovableMount(const QString& mountTable, const QString& sysBlock) {
    QFile table(mountTable);
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QTextStream in(&table);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() < 2 || !f[0].startsWith(QStringLiteral("/dev/"))) {
            continue;
        }
        // Links such as /dev/disk/by-uuid entries are resolved so the kernel's device name can be
        // looked up under sysBlock.
        const QString device = QFileInfo(f[0]).canonicalFilePath().isEmpty()
                                   ? f[0]
                                   : QFileInfo(f[0]).canonicalFilePath();
        if (removableDevice(sysBlock, QFileInfo(device).fileName())) {
            return unescapeMount(f[1]);
        }
    }
    return {};
}

std::function<std::optional<quint64>(const QString&)>& deviceOf() {
    // A static held by reference, so assigning to the returned object changes what isMountPoint
    // uses.
    static std::function<std::optional<quint64>(const QString&)> f =
        [](const QString& path) -> std::optional<quint64> {
        struct stat st {};
        if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
            return std::nullopt;
        }
        return quint64(st.st_dev);
    };
    return f;
}

bool isMountPoint(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir()) {
        return false;
    }
    const QString folder = info.canonicalFilePath();
    if (folder == QStringLiteral("/")) {
        return false; // the system's own disk is never drive A
    }
    const std::optional<quint64> own = deviceOf()(folder);
    const std::optional<quint64> above = deviceOf()(QFileInfo(folder).absolutePath());
    // A folder or parent that cannot be looked at counts as no mount point.
    return own && above && *own != *above;
}

QString floppyRoot(const QString& dataDir) {
    const QString configured = configuredFloppyRoot(dataDir);
    if (configured.isEmpty()) {
        return firstRemovableMount();
    }
    // A configured folder with nothing mounted on it gives empty; the removable search is used
    // only when there is no configured line.
    return isMountPoint(configured) ? configured : QString();
}

bool GoodDrive(const QString& root) {
    if (root.isEmpty()) {
        return false;
    }
    const QFileInfo info(root);
    if (!info.isDir() || !info.isReadable() || !mediumMounted(root)) {
        return false;
    }
    struct statvfs fs {};
    return statvfs(QFile::encodeName(root).constData(), &fs) == 0;
}

bool WriteTest(const QString& root) {
    if (!GoodDrive(root)) {
        return false;
    }
    QFile probe(QDir(root).filePath(QStringLiteral(".rbcti-write-test")));
    if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool written = probe.write("RBCTI", 5) == 5 && probe.flush();
    probe.close();
    // The remove runs even when the write failed, and both must succeed.
    return probe.remove() && written;
}

} // namespace care
