#pragma once
// Drive "A:" of the backup set on a system without drive letters: a folder
// named by a line "A=/path" of drives.conf in the data directory (a USB
// floppy drive's mount point, a stick, a share) while something is mounted
// on it, else the first mounted removable medium.

#include <QString>
#include <functional>
#include <optional>

namespace care {

// The folder standing for drive A now, or empty when there is none: the
// configured folder while something is mounted on it, else (without a
// configured line) the first mounted removable medium. Worked out at every
// check of the drive, since a disk is inserted at the prompts and an
// automounted one appears under its own label.
QString floppyRoot(const QString& dataDir);
// The configured line alone, empty without one.
QString configuredFloppyRoot(const QString& dataDir);

// The device a folder lies on; nothing when it cannot be looked at. Tests
// replace it.
std::function<std::optional<quint64>(const QString& path)>& deviceOf();
// Whether something is mounted on the folder: it lies on another device
// than the folder above it. An empty local folder is none, so a backup never
// lands on the local disk while it reports success.
bool isMountPoint(const QString& path);
// The mount point of the first mounted removable medium, read from the
// system's mount table; empty when none is mounted.
QString firstRemovableMount(const QString& mountTable = QStringLiteral("/proc/self/mounts"),
                            const QString& sysBlock = QStringLiteral("/sys/class/block"));

// Whether root lies on what is mounted there: false when the file-system
// table names a mount point at or above root that the mount table lacks
// (an unplugged floppy or stick leaves its empty mount folder behind, and
// a backup written there would land on the local disk).
bool mediumMounted(const QString& root, const QString& fsTable = QStringLiteral("/etc/fstab"),
                   const QString& mountTable = QStringLiteral("/proc/self/mounts"));
// The folder exists, is a readable folder on a mounted medium and its file
// system answers.
bool GoodDrive(const QString& root);
// A probe file can be written there and removed again.
bool WriteTest(const QString& root);

} // namespace care
