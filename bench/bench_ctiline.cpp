// The office's line service end to end on a local server (RBCTI_BENCH_PG or
// RBCTI_TEST_PG): ctiline on a pseudo-terminal, this program playing the
// adapter and ten desks listening (each a connection of its own that reads
// the announced call's caller from the log, as a desk does).
//
//   tools/pgtest/pgtest.sh run build/bench/bench_ctiline
//
// Figures: a report's last byte to the announcement of its committed log
// row (the line's 200 ms pause included); an announcement to the caller
// read on each of ten listening desks; 1,000 calls 50 ms apart, counted.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <set>

#include "bench/benchserver.h"
#include "callerid/framing.h"
#include "callerid/tests/ptypair.h"
#include "core/calllog.h"
#include "core/db/database.h"
#include "core/db/listener.h"
#include "core/db/pg_backend.h"
#include "core/office.h"
#include "core/paths.h"
#include "office/officetool.h"

using core::db::Database;

namespace {

std::unique_ptr<Database> connectTo(const QString& uri) {
    core::db::PgBackend::Place place;
    place.conninfo = uri;
    place.schema = QStringLiteral("public");
    QString error;
    auto b = core::db::PgBackend::connect(place, &error);
    if (!b) {
        qFatal("%s", qPrintable(error));
    }
    return Database::onBackend(std::move(b));
}

// A desk that listens: on each announcement it reads the caller from the log.
struct Desk {
    std::unique_ptr<Database> db;
    std::unique_ptr<core::db::Listener> listener;
    std::set<QString> heard;
    int duplicates = 0;
    bool listening = false;
    QElapsedTimer* clock = nullptr;
    std::vector<qint64>* shownAt = nullptr; // ns on `clock` when the caller was read
    explicit Desk(const QString& uri) {
        db = connectTo(uri);
        listener = db->listener();
        QObject::connect(listener.get(), &core::db::Listener::listening,
                         [this] { listening = true; });
        QObject::connect(listener.get(), &core::db::Listener::notified, [this](const QString& p) {
            QDateTime moment;
            QString number;
            core::calllog::parsePayload(p, &moment, &number);
            const QString name =
                db->scalar("select 名称 from 着信履歴 where 日付 = ? and 電話番号 = ?",
                           {moment, number})
                    .toString();
            if (name.isEmpty()) {
                qFatal("announced call %s not in the log", qPrintable(p));
            }
            if (shownAt && clock) {
                shownAt->push_back(clock->nsecsElapsed());
            }
            if (!heard.insert(p).second) {
                ++duplicates;
            }
        });
        listener->start(core::calllog::kChannel);
    }
};

// An office server with ctiline on a pseudo-terminal and ten desks.
struct Office {
    QString uri;
    QTemporaryDir dir;
    PtyPair pty;
    QProcess service;
    std::vector<std::unique_ptr<Desk>> desks;
    int next = 0;

    bool start() {
        uri = bench::freshDatabase(QStringLiteral("rbcti_bench_line"));
        if (uri.isEmpty()) {
            return false;
        }
        const office::Outcome o = office::init(uri, SHIPPED_DATA_DIR, office::kDefaultDeskRole);
        if (!o.ok) {
            qFatal("%s", qPrintable(o.error));
        }
        auto data = connectTo(uri);
        for (const char* sql :
             {"update 自社情報 set NAdapter = 'アロハPC1', ポート番号 = 1, 着信認識 = True, "
              "受信モード = 1",
              "insert into 顧客マスタ (code, 名称) values (1, 'ベンチ商事')",
              "insert into 電話番号 (code, no, 名称, 電話番号) values (1, 1, 'ベンチ商事', "
              "'0300000000')"}) {
            if (core::db::Status st = data->execute(sql); !st) {
                qFatal("bench data: %s", qPrintable(st.message()));
            }
        }
        const QString dataDir = dir.path() + "/";
        if (qEnvironmentVariableIsSet("RBCTI_BENCH_KEEP")) {
            // ctiline's journal and spool, kept for a look afterwards.
            dir.setAutoRemove(false);
            std::fprintf(stderr, "ctiline's data directory: %s\n", qPrintable(dataDir));
        }
        for (const QString& name : {core::kDataDbName, core::kWorkDbName}) {
            QFile::copy(QStringLiteral(SHIPPED_DATA_DIR "/") + name, dataDir + name);
        }
        QFile conf(dataDir + core::office::kConfName);
        conf.open(QIODevice::WriteOnly);
        conf.write(("server=" + uri + "\n").toUtf8());
        conf.close();
        QFile ports(dataDir + "ports.conf");
        ports.open(QIODevice::WriteOnly);
        ports.write(("1=" + pty.slavePath + "\n").toUtf8());
        ports.close();
        for (int i = 0; i < 10; ++i) {
            desks.push_back(std::make_unique<Desk>(uri));
        }
        // Its journal goes to a file: a pipe nobody reads would stop it.
        service.setStandardErrorFile(dataDir + "ctiline.log");
        service.start(BIN_DIR "/ctiline", {"--data", dataDir});
        QString err;
        QElapsedTimer t;
        t.start();
        while (!err.contains("listening on") && t.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QFile log(dataDir + "ctiline.log");
            if (log.open(QIODevice::ReadOnly)) {
                err = QString::fromLocal8Bit(log.readAll());
            }
        }
        while (t.elapsed() < 15000 &&
               !std::all_of(desks.begin(), desks.end(), [](auto& d) { return d->listening; })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The line drains what ctiline writes as it comes (the ACKs).
        return err.contains("listening on");
    }
    ~Office() {
        service.terminate();
        service.waitForFinished(5000);
        desks.clear();
        if (!uri.isEmpty()) {
            bench::dropDatabase(QStringLiteral("rbcti_bench_line"));
        }
    }
    QString nextNumber() { return QStringLiteral("06%1").arg(10000000 + next++); }
    void ring(const QString& number) {
        pty.send(
            callerid::frameReport(QStringLiteral("アロハPC1"), callerid::Caller::Number, number));
    }
    // Runs the event loop until every desk heard `count` calls or ms pass.
    bool waitHeard(std::size_t count, int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (std::all_of(desks.begin(), desks.end(),
                            [count](auto& d) { return d->heard.size() >= count; })) {
                return true;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            drainAcks();
        }
        return false;
    }
    // Reads the ACKs already sent. A zero wait reads nothing at all: the ACKs
    // of earlier calls then stayed on the line, the next ring took an old one
    // for its own and the ring after it came within the line's 200 ms pause,
    // where the two reports are read as one and one call is dropped.
    void drainAcks() { (void)pty.receive(1); }
};

Office* office_ = nullptr;

Office* theOffice(benchmark::State& state) {
    if (!office_) {
        office_ = new Office;
        if (!office_->start()) {
            state.SkipWithError("no server (RBCTI_TEST_PG) or ctiline did not start");
            return nullptr;
        }
    }
    return office_;
}

// Last byte of a report written to the line until the announcement of its
// committed log row reaches a listening desk.
void BM_LastByteToLogRow(benchmark::State& state) {
    Office* o = theOffice(state);
    if (!o) {
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> shown;
    o->desks[0]->clock = &clock;
    o->desks[0]->shownAt = &shown;
    std::vector<double> ms;
    for (auto _ : state) {
        const std::size_t before = o->desks[0]->heard.size();
        shown.clear();
        const QString number = o->nextNumber();
        const qint64 t0 = clock.nsecsElapsed();
        o->ring(number);
        if (!o->waitHeard(before + 1, 3000)) {
            state.SkipWithError("a call was not announced within 3 s");
            break;
        }
        const double took = double(shown.front() - t0) / 1e6;
        ms.push_back(took);
        state.SetIterationTime(took / 1000.0);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    }
    o->desks[0]->shownAt = nullptr;
    if (!ms.empty()) {
        std::sort(ms.begin(), ms.end());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["max_ms"] = ms.back();
    }
}
BENCHMARK(BM_LastByteToLogRow)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// An announcement (the log row committed with it) until each of the ten
// desks has read the caller; the figure is the slowest desk.
void BM_NotifyToCustomerShown(benchmark::State& state) {
    Office* o = theOffice(state);
    if (!o) {
        return;
    }
    auto writer = connectTo(o->uri);
    QElapsedTimer clock;
    clock.start();
    std::vector<std::vector<qint64>> shown(o->desks.size());
    for (std::size_t i = 0; i < o->desks.size(); ++i) {
        o->desks[i]->clock = &clock;
        o->desks[i]->shownAt = &shown[i];
    }
    std::vector<double> slowest;
    QDateTime moment = QDateTime::currentDateTime().addDays(1);
    for (auto _ : state) {
        for (auto& s : shown) {
            s.clear();
        }
        const std::size_t before = o->desks[0]->heard.size();
        const QString number = QStringLiteral("0300000000");
        moment = moment.addSecs(1);
        QDateTime at = moment;
        core::calllog::writeOnce(*writer, &at, number, [&](const QDateTime& m) {
            return writer->notify(core::calllog::kChannel, core::calllog::payload(m, number));
        });
        const qint64 t0 = clock.nsecsElapsed(); // committed: the announcement is on its way
        if (!o->waitHeard(before + 1, 3000)) {
            state.SkipWithError("an announcement was not heard within 3 s");
            break;
        }
        qint64 last = 0;
        for (auto& s : shown) {
            last = std::max(last, s.front());
        }
        const double took = double(last - t0) / 1e6;
        slowest.push_back(took);
        state.SetIterationTime(took / 1000.0);
    }
    for (auto& d : o->desks) {
        d->shownAt = nullptr;
    }
    if (!slowest.empty()) {
        std::sort(slowest.begin(), slowest.end());
        state.counters["median_ms"] = slowest[slowest.size() / 2];
        state.counters["max_ms"] = slowest.back();
    }
}
BENCHMARK(BM_NotifyToCustomerShown)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);

// 1,000 calls rung back to back, each 50 ms after the acknowledgement of
// the one before (the line takes one report at a time: reports closer than
// its 200 ms pause arrive as one text): every desk hears every call once,
// and the log holds each once.
void BM_ThousandCalls(benchmark::State& state) {
    const int kCalls = qEnvironmentVariableIsSet("RBCTI_BENCH_CALLS")
                           ? qEnvironmentVariableIntValue("RBCTI_BENCH_CALLS")
                           : 1000;
    Office* o = theOffice(state);
    if (!o) {
        return;
    }
    auto data = connectTo(o->uri);
    for (auto _ : state) {
        const int loggedBefore = data->scalar("select count(*) from 着信履歴").toInt();
        std::vector<std::size_t> heardBefore;
        for (auto& d : o->desks) {
            heardBefore.push_back(d->heard.size());
        }
        QElapsedTimer t;
        t.start();
        int unacknowledged = 0;
        std::vector<QString> rung;
        for (int i = 0; i < kCalls; ++i) {
            rung.push_back(o->nextNumber());
            o->drainAcks(); // each ring waits for its own ACK
            o->ring(rung.back());
            unacknowledged += !o->pty.receive(2000, 6).contains(char(6));
            QElapsedTimer gap;
            gap.start();
            while (gap.elapsed() < 50) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        }
        // Counted once the log holds every call and each desk heard it, or
        // after a generous time-out: the writer may lag the line, and a call
        // counted before it is written would look lost.
        QElapsedTimer drain;
        drain.start();
        int logged = 0;
        for (;;) {
            logged = data->scalar("select count(*) from 着信履歴").toInt() - loggedBefore;
            if (logged >= kCalls || drain.elapsed() > 120000) {
                break;
            }
            o->waitHeard(heardBefore[0] + kCalls, 500);
        }
        o->waitHeard(heardBefore[0] + kCalls, 10000);
        state.SetIterationTime(double(t.elapsed()) / 1000.0);
        for (const QString& number : rung) {
            const int rows =
                data->scalar("select count(*) from 着信履歴 where 電話番号 = ?", {number}).toInt();
            if (rows != 1) {
                std::fprintf(stderr, "call %s: %d row(s) in the log\n", qPrintable(number), rows);
            }
        }
        const int distinct =
            data->scalar("select count(*) from (select distinct 日付, 電話番号 from 着信履歴) x")
                .toInt() -
            loggedBefore;
        int missing = 0, duplicates = 0;
        for (std::size_t i = 0; i < o->desks.size(); ++i) {
            missing += int(heardBefore[i] + kCalls) - int(o->desks[i]->heard.size());
            duplicates += o->desks[i]->duplicates;
        }
        state.counters["unacknowledged"] = unacknowledged;
        state.counters["logged"] = logged;
        state.counters["distinct"] = distinct;
        state.counters["missing_on_desks"] = missing;
        state.counters["duplicates_on_desks"] = duplicates;
    }
}
BENCHMARK(BM_ThousandCalls)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    delete office_;
    benchmark::Shutdown();
    return 0;
}
