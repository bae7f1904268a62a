#pragma once
// The IP phone line's password, kept out of the database in a file of its
// own in the data directory that only the desk's user may read. It is never
// shown back: the settings screen only says whether one is kept.

#include <QString>

namespace callerid {

QString sipPasswordPath(const QString& dataDir);
// Empty when none is kept or the file cannot be read.
QString readSipPassword(const QString& dataDir);
bool hasSipPassword(const QString& dataDir);
// Created readable and writable by the owner only, before anything is
// written to it; an existing file is narrowed to that first. False, with
// the reason, when it cannot be written.
bool writeSipPassword(const QString& dataDir, const QString& password, QString* error);

} // namespace callerid
