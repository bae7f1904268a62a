#pragma once
// The line sources that are not read through the adapters' communication
// events, made from the settings.

#include "callerid/sources/linesource.h"

#include <memory>

namespace core {
struct Settings;
namespace db {
class Database;
}
} // namespace core

namespace callerid {

// The modem and the IP phone line.
bool isOwnSource(const QString& model);

// The source of the settings' caller-ID model, not yet started; null for the
// serial adapters. The line values come from the settings record as the
// adapters' do; dataDir holds ports.conf and the SIP password file.
std::unique_ptr<LineSource> makeSource(const core::Settings& settings, core::db::Database& data,
                                       const QString& dataDir);

} // namespace callerid
