#pragma once
// Backup of the data file to numbered disks in drive A and its restore:
// the archive of a snapshot of the data database, one piece a disk, the
// control file on disk 1. Boxes go through the shell's message seam; the
// screen shows the progress text.

#include "care/datafilecopy.h"

#include <QString>
#include <functional>

namespace care {

// Puts a checked data file extracted from a set in place of the open data
// database. The replaced file stays as RbCtiData2K.mdb.bak afterwards, so a
// set restored by mistake costs no data.
CopyOutcome restoreDataFile(const QString& extracted);

class FloppyBackup {
public:
    // workDir: the data directory; locate: the folder standing for drive A,
    // asked again at every check of the drive; progress: the screen's
    // progress text (empty hides it).
    FloppyBackup(QString workDir, std::function<QString()> locate,
                 std::function<void(const QString&)> progress);
    // Drive A always the same folder.
    FloppyBackup(QString workDir, QString floppyRoot, std::function<void(const QString&)> progress);

    void FDDBuckUp();
    bool CreateLzhFile(const QString& workDir, const QString& dataFileName,
                       const QString& archiveName);
    void RestoreRB();
    void DefrostRB(const QString& workDir, const QString& dataFileName, const QString& archiveName);

    // The drive checks; tests replace them.
    std::function<bool(const QString& root)> goodDrive;
    std::function<bool(const QString& root)> writeTest;

private:
    // kind: the catalogue's box asking for disk k of n.
    bool askDisk(const QString& kind, int k, int n);
    // Works out drive A again and checks that it holds a disk.
    bool driveReady();
    bool writeDisk(int k, int n, const QString& control, const QString& payload);
    void showProgress(const QString& text);

    QString workDir_;
    std::function<QString()> locate_;
    QString root_; // drive A as the last check found it
    std::function<void(const QString&)> progress_;
};

} // namespace care
