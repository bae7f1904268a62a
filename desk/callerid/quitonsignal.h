#pragma once
// The line tools (cidmon, ctiline) end on SIGINT and SIGTERM as on quit():
// the event loop returns, so the line and the spool are closed in order.

class QCoreApplication;

namespace callerid {

// Installs the handlers once; a signal then quits app's event loop. Where no
// pipe can be made the signals keep their default action (ending at once).
void quitOnSignals(QCoreApplication& app);

} // namespace callerid
