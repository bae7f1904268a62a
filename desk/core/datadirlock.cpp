/*
 * Takes a non-blocking advisory flock on a lock file in a data directory, either shared or
 * exclusive. A returned object owns the descriptor and releases the lock when it is destroyed. On
 * failure the result is nullptr, and the optional message names either the path and the errno
 * text, or the directory held by a conflicting lock.
 */
#include "core/datadirlock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace core {

std::unique_ptr<DataDirLock> DataDirLock::tryLock(const QString& dataDir, Mode mode,
                                                  QString* error) {
    const QString path = QDir(dataDir).filePath(QStringLiteral(".rbcti.lock"));
    // O_CREAT makes the file on first use. O_CLOEXEC keeps child processes from inheriting the
    // descriptor, and with it the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) {
            *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        }
        return nullptr;
    }
    // LOCK_NB makes a conflicting holder fail the call at once. Shared locks coexist, while an
    // exclusive one excludes all others.
    if (::flock(fd, (mode == Mode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        ::close(fd);
        if (error) {
            *error =
                mode == Mode::Shared
                    ? QStringLiteral("%1 is being restored").arg(QDir::toNativeSeparators(dataDir))
                    : QStringLiteral("the desk is running on %1")
                          .arg(QDir::toNativeSeparators(dataDir));
        }
        return nullptr;
    }
    return std::unique_ptr<DataDirLock>(new DataDirLock(fd));
}

// Unlocks and then closes, ending the hold.
DataDirLock::~DataDirLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

} // namespace core
