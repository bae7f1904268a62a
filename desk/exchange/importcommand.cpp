/*
 * Runs the command-line import. runImportCommand parses the arguments, checks that the file and
 * the directory's data file exist, and chooses by the file's extension. A Jet .mdb file replaces
 * the whole data file, while a CSV or vCard file adds customers. Each failure below is thrown as a
 * Failure, caught in runImportCommand, printed to err and turned into exit code 1; usage errors
 * give 2 and success gives 0. Both import paths hold a lock on the data directory while they work
 * on it.
 */
#include "exchange/importcommand.h"

#include "core/datadirlock.h"
#include "core/paths.h"
#include "core/startup.h"
#include "exchange/customerimport.h"
#include "exchange/jetimport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace exchange {
namespace {

// Carries only a message; throwing it leaves the helper functions early without return codes.
struct Failure {
    QString message;
};

QString native(const QString& p) {
    return QDir::toNativeSeparators(p);
}

const char* kUsage = "usage: ctiimport FILE DATADIR [--dry-run] [--duplicates skip|add|merge]";

void importJet(const QString& file, const core::Paths& paths, bool dryRun, QTextStream& out) {
    QString error;
    // Replacing the data file takes the exclusive lock. A failed tryLock ends the import before
    // the file is read.
    const auto lock =
        core::DataDirLock::tryLock(paths.dataDir, core::DataDirLock::Mode::Exclusive, &error);
    if (!lock) {
        throw Failure{QStringLiteral("%1: not imported, %2").arg(native(paths.dataDb), error)};
    }
    // A dry run converts into a scratch directory that is removed when the function returns, so
    // the data file is untouched, and it reports what the import would do.
    if (dryRun) {
        QTemporaryDir scratch;
        const JetOutcome o =
            convertJetFile(file, scratch.filePath(QStringLiteral("converted.mdb")), {});
        if (o.result != JetOutcome::Done) {
            throw Failure{QStringLiteral("%1: cannot be imported: %2").arg(native(file), o.detail)};
        }
        out << native(file) << ": would replace " << native(paths.dataDb) << Qt::endl
            << o.report.summary() << Qt::endl;
        return;
    }
    // startUp must succeed before readJetDataFile. shutDown runs right after the read, before the
    // result is checked, so it runs whether or not the read succeeded.
    if (!core::startUp(paths, &error)) {
        throw Failure{QStringLiteral("%1: not imported, %2").arg(native(paths.dataDb), error)};
    }
    const JetOutcome o = readJetDataFile(file, {});
    core::shutDown();
    if (o.result != JetOutcome::Done) {
        throw Failure{QStringLiteral("%1: not imported, the current data were kept: %2")
                          .arg(native(file), o.detail)};
    }
    out << native(file) << ": imported into " << native(paths.dataDb) << "; the previous file is "
        << native(care::backupPath()) << Qt::endl
        << o.report.summary() << Qt::endl;
}

void importCustomers(const QString& file, bool vcard, const core::Paths& paths, bool dryRun,
                     Choice choice, QTextStream& out) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        throw Failure{QStringLiteral("%1: %2").arg(native(file), f.errorString())};
    }
    // The file is read whole before the lock is taken.
    const QByteArray bytes = f.readAll();
    QString error;
    const auto lock =
        core::DataDirLock::tryLock(paths.dataDir, core::DataDirLock::Mode::Shared, &error);
    if (!lock) {
        throw Failure{QStringLiteral("%1: not imported, %2").arg(native(paths.dataDb), error)};
    }
    auto db = core::db::Database::open(paths.dataDb, &error);
    if (!db) {
        throw Failure{error};
    }
    Preview p;
    if (vcard) {
        // vCard text is decoded here with a guessed encoding, while readSheet guesses its own when
        // given none.
        p = previewVCards(decode(bytes, guessEncoding(bytes)), *db);
    } else {
        const Sheet sheet = readSheet(bytes);
        if (sheet.binary) {
            throw Failure{QStringLiteral("%1: not a text file").arg(native(file))};
        }
        p = previewSheet(sheet, guessMapping(sheet), *db);
    }
    // An empty preview is an error, so a file with nothing usable never reaches storePreview.
    if (p.rows.isEmpty()) {
        throw Failure{QStringLiteral("%1: no customers in the file").arg(native(file))};
    }
    out << native(file) << ": " << p.rows.size() << " rows, " << p.rows.size() - p.bad()
        << " to store, " << p.numberDuplicates() << " with a number already stored, "
        << p.nameDuplicates() << " with a name already present, " << p.bad() << " bad" << Qt::endl;
    // A dry run prints the counts and each bad row's reason, and stores nothing.
    if (dryRun) {
        for (const Candidate& c : p.rows) {
            if (!c.error.isEmpty()) {
                out << "  line " << c.line << ": " << c.error << Qt::endl;
            }
        }
        return;
    }
    // A name is never stored twice: "add" keeps names apart by skipping.
    const StoreResult r =
        storePreview(p, choice, choice == Choice::Add ? Choice::Skip : choice, *db);
    // storePreview works in one transaction, so a failure means no row was kept.
    if (!r.ok) {
        throw Failure{
            QStringLiteral("%1: not imported, nothing was stored: %2").arg(native(file), r.error)};
    }
    out << r.summary() << Qt::endl;
}

} // namespace

int runImportCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    QStringList positional;
    bool dryRun = false;
    // Without --duplicates, duplicates are skipped.
    Choice choice = Choice::Skip;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (a == QLatin1String("--duplicates") ||
                   a.startsWith(QLatin1String("--duplicates="))) {
            // --duplicates=x takes the text after the first '=', while --duplicates x takes the
            // next argument. args.value gives an empty string when that argument is missing, so a
            // missing value ends in the usage message.
            const QString v =
                a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1) : args.value(++i);
            if (v == QLatin1String("skip")) {
                choice = Choice::Skip;
            } else if (v == QLatin1String("add")) {
                choice = Choice::Add;
            } else if (v == QLatin1String("merge")) {
                choice = Choice::Merge;
            } else {
                err << kUsage << Qt::endl;
                return 2;
            }
        } else if (a.startsWith(QLatin1String("--"))) {
            err << kUsage << Qt::endl;
            return 2;
        } else {
            positional << a;
        }
    }
    // Exactly FILE and DATADIR are required, in that order, and options may stand anywhere among
    // them.
    if (positional.size() != 2) {
        err << kUsage << Qt::endl;
        return 2;
    }
    const QString file = positional[0];
    const core::Paths paths = core::Paths::forDataDir(positional[1]);
    try {
        if (!QFileInfo::exists(file)) {
            throw Failure{QStringLiteral("%1: no such file").arg(native(file))};
        }
        if (!QFileInfo::exists(paths.dataDb)) {
            throw Failure{QStringLiteral("%1: no data file there").arg(native(paths.dataDb))};
        }
        // The extension is compared in lower case, so .CSV and .Vcf are accepted too, and .txt is
        // read as CSV.
        const QString ext = QFileInfo(file).suffix().toLower();
        if (ext == QLatin1String("mdb")) {
            importJet(file, paths, dryRun, out);
        } else if (ext == QLatin1String("csv") || ext == QLatin1String("txt")) {
            importCustomers(file, false, paths, dryRun, choice, out);
        } else if (ext == QLatin1String("vcf")) {
            importCustomers(file, true, paths, dryRun, choice, out);
        } else {
            throw Failure{QStringLiteral("%1: not a .mdb, .csv or .vcf file").arg(native(file))};
        }
    } catch (const Failure& f) {
        err << f.message << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace exchange
