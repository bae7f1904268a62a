#pragma once
// Where the data files are. Fixed once at start-up and read everywhere.

#include <QString>

namespace core {

struct Paths {
    QString dataDir;  // ends with '/'
    QString dataDb;   // RbCtiData2K.mdb
    QString workDb;   // RbctiWork2K.mdb
    QString postalDb; // yubin2000.mdb
    bool development = false;
    // A packaged install: the shipped files under /usr/share that a new data
    // directory is made from. Empty for a folder install.
    QString pristineDir;
    // The config file that named dataDir, when one did.
    QString configFile;

    // A folder install keeps its data in data/ beside the program. A
    // packaged install (the program in <root>/lib/<arch>/<package>/, the
    // shipped files in <root>/share/<package>/) keeps it in the folder that the
    // config file's data= line names, else in ~/.local/share/<package>/.
    // The development marker, c:\Kivdevelop.txt on Windows, is
    // ~/Kivdevelop.txt here; with it the data lives under ~/develop/rb/,
    // the drive root c:\ standing for the home directory.
    static Paths resolve(const QString& programDir, const QString& homeDir);
    static Paths forDataDir(const QString& dataDir);

    // The data database is also named "RbctiData2K.mdb" and "RbCtidata2K.mdb";
    // on a case-sensitive file system each spelling must reach the one file.
    QString dataFile(const QString& name) const;

    // The shipped call sound, used when the settings name none.
    QString defaultSoundPath() const;
};

inline const QString kDataDbName = QStringLiteral("RbCtiData2K.mdb");
inline const QString kWorkDbName = QStringLiteral("RbctiWork2K.mdb");
inline const QString kPostalDbName = QStringLiteral("yubin2000.mdb");
inline const QString kSoundFileName = QStringLiteral("chime.wav");
// Played instead of the call sound for a caller flagged as a nuisance.
inline const QString kWarningSoundFileName = QStringLiteral("warning.wav");

// The installation's config file: ~/.config/<package>/<package>.conf (or
// under $XDG_CONFIG_HOME), else /etc/<package>/<package>.conf. Lines
// "key=value"; "#" starts a comment. data= names the data directory of a
// packaged install, backup= the folder of the scheduled backup.
struct InstallConfig {
    QString file; // the file read; empty when there is none
    QString data;
    QString backup;
    static InstallConfig read(const QString& homeDir);
};

// A packaged install's data directory is made on the first start: every
// shipped file it lacks is copied in from pristineDir, and nothing there is
// ever replaced. A folder the config file names must exist already (an
// unmounted share must not become a fresh, empty data directory). Does
// nothing for a folder install. False with *error naming the folder or
// file and the reason.
bool prepareDataDir(const Paths& paths, QString* error);

// The paths of this run, set once by start-up.
const Paths& paths();
void setPaths(const Paths& p);

} // namespace core
