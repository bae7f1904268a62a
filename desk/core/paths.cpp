/*
 * Works out where the desk's database files live and keeps that answer for the run.
 * Paths::resolve() picks one of three layouts: a development tree when a marker file sits in home;
 * a packaged install when the program lies in the package's lib folder and the shipped data sits
 * in its share folder; otherwise a data/ folder beside the program. forDataDir() derives each file
 * path from the chosen folder. InstallConfig::read() supplies the packaged install's folders,
 * prepareDataDir() fills a new packaged data folder from the shipped copies, and setPaths() and
 * paths() share one static.
 */
#include "core/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#if !defined(DESK_PACKAGE_NAME) || !defined(DESK_PACKAGE_LIBDIR) || !defined(DESK_PACKAGE_SHAREDIR)
#error "the build names the package and its folders"
#endif

namespace core {
namespace {

const QString kPackage = QStringLiteral(DESK_PACKAGE_NAME);

// cleanPath() drops a trailing slash and collapses "." and "..", so the slash is added afterwards;
// file names are then appended directly.
QString withSlash(QString dir) {
    dir = QDir::cleanPath(dir);
    if (!dir.endsWith(QLatin1Char('/'))) {
        dir += QLatin1Char('/');
    }
    return dir;
}

// An XDG base directory from the environment, if set and absolute (the
// rule of the base directory specification), else the default under home.
QString xdgDir(const char* var, const QString& home, const QString& fallback) {
    // An unset variable reads as empty, which is not absolute, so the default under home is used.
    const QString v = qEnvironmentVariable(var);
    return QDir::isAbsolutePath(v) ? withSlash(v) : home + fallback;
}

// "~/x" is the home directory's x; a relative path is taken from home too,
// so the same line means the same folder whoever reads it from where.
QString expandHome(const QString& path, const QString& home) {
    // With home "/home/a/", "~/db" gives "/home/a/db" and "backup" gives "/home/a/backup"; "~x"
    // counts as relative and gives "/home/a/~x".
    if (path == QStringLiteral("~")) {
        return home;
    }
    if (path.startsWith(QStringLiteral("~/"))) {
        return home + path.mid(2);
    }
    return QDir::isAbsolutePath(path) ? path : home + path;
}

// A function-local static: made on first use and shared by paths() and setPaths().
Paths& current() {
    static Paths p;
    return p;
}

} // namespace

// Each file path is the data folder plus a fixed name, so one slash-terminated folder fixes all
// three databases.
Paths Paths::forDataDir(const QString& dataDir) {
    Paths p;
    p.dataDir = withSlash(dataDir);
    p.dataDb = p.dataDir + kDataDbName;
    p.workDb = p.dataDir + kWorkDbName;
    p.postalDb = p.dataDir + kPostalDbName;
    return p;
}

Paths Paths::resolve(const QString& programDir, const QString& homeDir) {
    const QString home = withSlash(homeDir);
    // The marker is looked for once, by its exact name.
    if (QFileInfo(home + QStringLiteral("Kivdevelop.txt")).isFile()) {
        Paths p = forDataDir(home + QStringLiteral("develop/rb/rbcti/data/"));
        // In the development layout the postal dictionary comes from a folder of its own rather
        // than the data folder.
        p.postalDb = home + QStringLiteral("develop/rb/yubin/") + kPostalDbName;
        p.development = true;
        return p;
    }
    // Packaged: the program in <root>/lib/<arch>/<package>/, its shipped
    // files in <root>/share/<package>/ (the root is /usr, or a throwaway root).
    const QString program = withSlash(programDir);
    // pristine is the program folder with the lib tail cut off and the share tail added. It is
    // computed before the test but used only when program really ends with libDir.
    const QString libDir = QStringLiteral("/" DESK_PACKAGE_LIBDIR "/");
    const QString pristine = program.left(program.size() - libDir.size()) +
                             QStringLiteral("/" DESK_PACKAGE_SHAREDIR "/");
    // Both the path's shape and the shipped data database must hold, so a copy of the program
    // elsewhere falls through to the folder layout.
    if (program.endsWith(libDir) && QFileInfo(pristine + kDataDbName).isFile()) {
        const InstallConfig config = InstallConfig::read(homeDir);
        // An empty data= value, or no config file, gives the XDG data home plus the package name;
        // forDataDir() adds the slash.
        Paths p = forDataDir(config.data.isEmpty()
                                 ? xdgDir("XDG_DATA_HOME", home, QStringLiteral(".local/share/")) +
                                       kPackage
                                 : config.data);
        p.pristineDir = pristine;
        // configFile is kept only when the config named the folder, so prepareDataDir() demands
        // that only such a folder already exists.
        if (!config.data.isEmpty()) {
            p.configFile = config.file;
        }
        return p;
    }
    return forDataDir(program + QStringLiteral("data/"));
}

InstallConfig InstallConfig::read(const QString& homeDir) {
    const QString home = withSlash(homeDir);
    const QString name = kPackage + QLatin1Char('/') + kPackage + QStringLiteral(".conf");
    InstallConfig c;
    // The user's file is tried first, then the one under /etc. The first file that opens is the
    // only one read (see the break below).
    for (const QString& candidate :
         {xdgDir("XDG_CONFIG_HOME", home, QStringLiteral(".config/")) + name,
          QStringLiteral("/etc/") + name}) {
        QFile f(candidate);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            continue;
        }
        c.file = candidate;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            // eq <= 0 skips lines without '=' and lines whose key is empty. "#" marks a comment
            // only as the first character after trimming.
            if (line.startsWith(QLatin1Char('#')) || eq <= 0) {
                continue;
            }
            // Keys are matched without regard to case. A key given twice takes its last value.
            const QString key = line.left(eq).trimmed().toLower();
            const QString value = line.mid(eq + 1).trimmed();
            if (key == QStringLiteral("data")) {
                // An empty value stays empty, so resolve() falls back to the default folder; any
                // other value is expanded from home.
                c.data = value.isEmpty() ? value : expandHome(value, home);
            } else if (key == QStringLiteral("backup")) {
                c.backup = value.isEmpty() ? value : expandHome(value, home);
            }
        }
        break;
    }
    return c;
}

bool prepareDataDir(const Paths& p, QString* error) {
    if (p.pristineDir.isEmpty()) {
        return true;
    }
    const QString dir = QDir::toNativeSeparators(p.dataDir);
    // A configured folder that is missing stops the start, rather than being created empty.
    if (!p.configFile.isEmpty() && !QFileInfo(p.dataDir).isDir()) {
        *error = QStringLiteral("%1: the data folder named in %2 does not exist")
                     .arg(dir, QDir::toNativeSeparators(p.configFile));
        return false;
    }
    // mkpath() also succeeds when the folder already exists.
    if (!QDir().mkpath(p.dataDir)) {
        *error = QStringLiteral("%1: the data folder cannot be made").arg(dir);
        return false;
    }
    // Only plain files are copied; subfolders of the shipped folder are not.
    const QStringList shipped = QDir(p.pristineDir).entryList(QDir::Files);
    for (const QString& name : shipped) {
        const QString target = p.dataDir + name;
        if (QFileInfo::exists(target)) {
            continue;
        }
        QFile from(p.pristineDir + name);
        // Written under a scratch name and moved into place whole: a first
        // start cut short leaves no half file that would count as the data.
        QSaveFile to(target);
        // The message takes the source's error text when reading failed, else the target's.
        if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly) ||
            to.write(from.readAll()) != from.size() || !to.commit()) {
            *error = QStringLiteral("%1: cannot be made from %2 (%3)")
                         .arg(QDir::toNativeSeparators(target),
                              QDir::toNativeSeparators(from.fileName()),
                              from.error() != QFileDevice::NoError ? from.errorString()
                                                                   : to.errorString());
            return false;
        }
    }
    return true;
}

QString Paths::dataFile(const QString& name) const {
    // Both database names match in any case, so each spelling reaches the one file that was
    // resolved.
    if (name.compare(kDataDbName, Qt::CaseInsensitive) == 0) {
        return dataDb;
    }
    if (name.compare(kWorkDbName, Qt::CaseInsensitive) == 0) {
        return workDb;
    }
    return dataDir + name;
}

QString Paths::defaultSoundPath() const {
    return dataDir + kSoundFileName;
}

const Paths& paths() {
    return current();
}
void setPaths(const Paths& p) {
    current() = p;
}

} // namespace core
