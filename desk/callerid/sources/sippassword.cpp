/*
 * Keeps the IP phone line's password in one file, sip-password, in the data directory. Reading
 * returns the file's whole contents as UTF-8, or empty when it cannot be opened, and
 * hasSipPassword is only a non-empty read. Writing uses POSIX calls so that the file is owner-only
 * before any byte lands in it.
 */
#include "callerid/sources/sippassword.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace callerid {

QString sipPasswordPath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("sip-password"));
}

QString readSipPassword(const QString& dataDir) {
    QFile f(sipPasswordPath(dataDir));
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

bool hasSipPassword(const QString& dataDir) {
    return !readSipPassword(dataDir).isEmpty();
}

bool writeSipPassword(const QString& dataDir, const QString& password, QString* error) {
    const QByteArray path = QFile::encodeName(sipPasswordPath(dataDir));
    // There is no O_TRUNC here, so an existing file keeps its contents until fchmod has narrowed
    // it. O_NOFOLLOW refuses a symbolic link at the path.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    auto fail = [&](const char* step) {
        if (error) {
            *error = QStringLiteral("%1 を%2できません: %3")
                         .arg(QString::fromLocal8Bit(path), QString::fromUtf8(step),
                              QString::fromLocal8Bit(std::strerror(errno)));
        }
        return false;
    };
    if (fd < 0) {
        return fail("作成");
    }
    const QByteArray bytes = password.toUtf8();
    // fchmod runs first, so that a file that already existed with wider rights is narrowed before
    // the old password is dropped by ftruncate.
    bool ok = ::fchmod(fd, 0600) == 0 && ::ftruncate(fd, 0) == 0;
    ok = ok && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ok = ok && ::fsync(fd) == 0;
    // close may overwrite errno, so the failing step's errno is saved and restored for fail's
    // message.
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok || fail("保存");
}

} // namespace callerid
