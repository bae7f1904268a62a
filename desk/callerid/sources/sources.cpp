/*
 * Builds the line source for the settings' NAdapter. The modem gets its serial values through
 * SetCommInfo, plus its init commands. The SIP line gets its server and user trimmed, and its
 * password read from the file in dataDir. Any other model gets null.
 */
#include "callerid/sources/sources.h"

#include "callerid/decoder.h"
#include "callerid/lineconfig.h"
#include "callerid/sources/modem.h"
#include "callerid/sources/sip.h"
#include "callerid/sources/sippassword.h"
#include "core/settings.h"

namespace callerid {

bool isOwnSource(const QString& model) {
    return model == models::kModem || model == models::kSip;
}

std::unique_ptr<LineSource> makeSource(const core::Settings& s, core::db::Database& data,
                                       const QString& dataDir) {
    if (s.NAdapter == models::kModem) {
        auto modem = std::make_unique<ModemSource>();
        modem->line().setDataDir(dataDir);
        LineValues v;
        v.ta = s.TA;
        v.nAdapter = s.NAdapter;
        // A one-character parity setting is taken as that letter in lower case, and any longer
        // name goes through parityLetter.
        v.parity = s.パリティ.size() == 1 ? s.パリティ.toLower() : parityLetter(s.パリティ);
        v.dataBits = s.データビット;
        v.baud = s.ボーレート;
        v.port = s.ポート番号;
        v.stopBits = s.ストップビット;
        SetCommInfo(data, v, modem->line());
        modem->setInitCommands(modemInitCommands(s.モデム初期化));
        return modem;
    }
    if (s.NAdapter == models::kSip) {
        SipConfig c;
        c.server = s.SIPサーバー.trimmed();
        c.serverPort = s.SIPポート > 0 ? s.SIPポート : 5060;
        c.user = s.SIPユーザー.trimmed();
        c.password = readSipPassword(dataDir);
        c.registering = s.SIP登録;
        // With no listening port set, a registering line binds any free port (0), while a
        // listen-only line falls back to 5060, which is also the default server port.
        c.localPort = s.SIP待受ポート > 0 ? s.SIP待受ポート : (s.SIP登録 ? 0 : 5060);
        return std::make_unique<SipSource>(c);
    }
    return nullptr;
}

} // namespace callerid
