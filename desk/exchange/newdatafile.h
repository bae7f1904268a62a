#pragma once
// An empty data file of this system: the data tables of the one schema
// definition with their indexes, and no rows.

#include <QString>
#include <memory>

#include "core/db/database.h"

namespace exchange {

std::unique_ptr<core::db::Database> createDataFile(const QString& path, QString* error);

} // namespace exchange
