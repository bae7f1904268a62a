// The call desk on the stress data set: opening it (first load, a week's
// list), a call from the line until the customer is shown and the log row
// written, and registering a customer with ten numbers.

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "bench/benchtiming.h"
#include "bench/stressfiles.h"
#include "calldesk/frmcti.h"
#include "callerid/decoder.h"
#include "callerid/framing.h"
#include "core/settings.h"
#include "core/startup.h"
#include "core/worktablemodel.h"
#include "ui/showmsg.h"

namespace {
QString numberOf(int code, int slot) {
    // "0", then the slot, then code × 7 + 10000000 padded to 8 digits: code 3, slot 1 gives
    // "0110000021".
    return QString("0%1%2").arg(slot).arg(code * 7 + 10000000, 8, 10, QLatin1Char('0'));
}
// Takes the vector by value and sorts that copy; for an even count the median is the upper middle
// value.
void report(const char* what, std::vector<double> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-58s median %7.1f ms  worst %7.1f ms  (%zu runs)\n", what, v[v.size() / 2],
                v.back(), v.size());
}
} // namespace

// Runs the desk scenarios in order on one process: five timed openings, eight calls from the
// pseudo-terminal, five overlapping pairs of calls, and five registrations. The call scenarios run
// only when the desk has a line of its own.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is taken
    QApplication app(argc, argv);
    QTemporaryDir officeDir;
    // Without a bench server the stress data files are used; with one, office paths are set up in
    // the temporary folder.
    const core::Paths paths =
        benchServer().isEmpty() ? stressPaths() : officePaths(officeDir.path());
    std::printf("engine: %s\n", engineLabel());
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    openpty(&master, &slave, name, &raw, nullptr);
    {
        // ports.conf maps port 1 to the pseudo-terminal's slave name; the enclosing braces close
        // the file before startUp runs.
        QFile conf(paths.dataDir + "ports.conf");
        conf.open(QIODevice::WriteOnly);
        conf.write(QByteArray("1=") + name + "\n");
    }
    {
        QString error;
        auto data = core::office::openByPath(paths.dataDb, &error);
        if (!data) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // The adapter model matches the one frameReport uses below; customers left by earlier
        // registering runs, whose names start with ベンチ登録, are deleted so the same names can be
        // registered again.
        for (const char* sql :
             {"update 自社情報 set NAdapter = 'アロハPC1', 着信読込 = '１週間以内分'",
              "delete * from 顧客マスタ where 名称 like 'ベンチ登録*'"}) {
            if (core::db::Status st = data->execute(sql); !st) {
                qFatal("bench data: %s", qPrintable(st.message()));
            }
        }
    }
    QString error;
    if (!core::startUp(paths, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    ui::MessageBoxes::script();

    // Opening: the first load rebuilds the week's list and fills the pick lists.
    std::vector<bench::Run> opening;
    int listed = 0;
    for (int i = 0; i < 5; ++i) {
        // Cleared before each build so that each of the five openings goes through the first load
        // described above.
        desk::FrmCti::activatedFlag() = false;
        std::unique_ptr<desk::FrmCti> desk;
        opening.push_back(bench::timed([&] {
            desk = std::make_unique<desk::FrmCti>();
            desk->show();
            QCoreApplication::processEvents(); // laid out and painted
        }));
        // Only the last opening's row count is kept for the printed line.
        listed = desk->listModel()->rowCount();
        desk->close();
    }
    std::printf("stress data: %d customers, %d numbers, %d calls; the week's list holds %d calls\n",
                kSize.customers, kSize.customers * kSize.numbersPerCustomer, kSize.calls, listed);
    bench::figure("open the desk (first load, one-week list)", opening);

    desk::FrmCti::activatedFlag() = false;
    if (qEnvironmentVariableIsSet("BENCH_SILENT")) {
        // With BENCH_SILENT set, the sound player is replaced by a lambda that does nothing, so
        // the sound timing below excludes any playback.
        desk::FrmCti::soundPlayer() = [](const QString&) {};
    }
    desk::FrmCti desk;
    desk.show();
    QCoreApplication::processEvents();
    auto* nameBox = desk.findChild<QComboBox*>("cmb顧客名");
    // An office desk has no line of its own (the line service takes the
    // calls, bench_ctiline times it): the line's figures are the files'.
    const bool ownLine = benchServer().isEmpty();
    if (!ownLine) {
        std::printf("office desk: no line of its own; the call figures are taken on the files\n");
    }
    std::vector<double> intake, soundStart;
    for (int i = 0; ownLine && i < 8; ++i) {
        // Spreads the eight calls over the customers, e.g. i = 2 gives code 24695 when there are
        // more customers than that; the slot cycles through 1, 2 and 3.
        const int code = 1 + (i * 12347) % kSize.customers;
        const QString number = numberOf(code, 1 + i % 3);
        // The name the desk should show, read from the data before the call is sent.
        const QString expected =
            core::dataDb()->scalar("select 名称 from 顧客マスタ where code = ?", {code}).toString();
        const QByteArray bytes =
            callerid::frameReport(callerid::models::kAlohaPc1, callerid::Caller::Number, number);
        while (QTime::currentTime().msec() > 300) { // clear of a second boundary: one call a second
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        [[maybe_unused]] auto n = ::write(master, bytes.constData(), size_t(bytes.size()));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            // Done when the name box shows the expected customer and a log row for the number from
            // the last 5 s exists; otherwise the 5000 ms time-out is what gets recorded.
            if (nameBox->currentText() == expected &&
                core::dataDb()
                        ->scalar("select count(*) from 着信履歴 where 電話番号 = ? and 日付 >= ?",
                                 {number, QDateTime::currentDateTime().addSecs(-5)})
                        .toInt() > 0) {
                break;
            }
        }
        intake.push_back(t.nsecsElapsed() / 1e6);
        char ack[16];
        // Takes the acknowledgement off the master end before the next call is written.
        [[maybe_unused]] auto r = ::read(master, ack, sizeof ack);
        QElapsedTimer s;
        s.start();
        // The call sound is started and timed on its own, after the intake figure is taken.
        desk.PlayCallSound();
        soundStart.push_back(s.nsecsElapsed() / 1e6);
    }
    if (ownLine) {
        report("last byte -> customer shown and log row written", intake);
        report("  of which starting the call sound", soundStart);
    }

    // Two reports 300 ms apart: the second arrives while the first is still
    // being taken in. Timed from the second's last byte until both are logged.
    std::vector<double> overlapping;
    for (int i = 0; ownLine && i < 5; ++i) {
        const QString first = numberOf(1 + (i * 7919) % kSize.customers, 1);
        // Different multipliers and slots 1 and 2 keep the two numbers of a pair apart.
        const QString second = numberOf(1 + (i * 104729 + 17) % kSize.customers, 2);
        auto bytesOf = [](const QString& number) {
            return callerid::frameReport(callerid::models::kAlohaPc1, callerid::Caller::Number,
                                         number);
        };
        auto logged = [&](const QString& number) {
            // A row counts as logged when it is from the last 10 s, which covers the 300 ms gap
            // and the 5 s wait.
            return core::dataDb()
                       ->scalar("select count(*) from 着信履歴 where 電話番号 = ? and 日付 >= ?",
                                {number, QDateTime::currentDateTime().addSecs(-10)})
                       .toInt() > 0;
        };
        const QByteArray a = bytesOf(first), b = bytesOf(second);
        [[maybe_unused]] auto n1 = ::write(master, a.constData(), size_t(a.size()));
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < 300) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        [[maybe_unused]] auto n2 = ::write(master, b.constData(), size_t(b.size()));
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !(logged(first) && logged(second))) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        // A pair not both logged within 5 s is recorded as 1e9 ms, so it shows as the worst.
        overlapping.push_back(logged(first) && logged(second) ? t.nsecsElapsed() / 1e6 : 1e9);
        // Reads until the master stays quiet for 50 ms, or a read returns nothing.
        for (pollfd p{master, POLLIN, 0}; ::poll(&p, 1, 50) > 0;) { // the two acknowledgements
            char ack[16];
            if (::read(master, ack, sizeof ack) <= 0) {
                break;
            }
        }
        QElapsedTimer settle; // the next pair in fresh seconds
        settle.start();
        while (settle.elapsed() < 1500) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }
    if (ownLine) {
        report("two reports 300 ms apart: second's last byte -> both logged", overlapping);
    }

    // Registering a customer with ten numbers: store, attribute, rebuild.
    std::vector<double> registering;
    for (int i = 0; i < 5; ++i) {
        // The screen is cleared before each registration, so the name and numbers typed here are
        // the only ones on it.
        desk.Clear顧客情報画面();
        const QString newName = QString("ベンチ登録%1").arg(i);
        nameBox->setEditText(newName);
        // Ten numbers in column 1 of rows 0 to 9: i = 2, k = 3 gives "0620000003".
        for (int k = 0; k < 10; ++k) {
            desk.numbersModel()->setData(desk.numbersModel()->index(k, 1),
                                         QString("06%1%2").arg(i).arg(k, 7, 10, QChar('0')));
        }
        QCoreApplication::processEvents();
        // The reply true is scripted before Entry顧客マスタ runs.
        ui::MessageBoxes::script({true});
        QElapsedTimer t;
        t.start();
        // Only Entry顧客マスタ is timed; filling the form happens before the clock starts.
        desk.Entry顧客マスタ(newName);
        registering.push_back(t.nsecsElapsed() / 1e6);
    }
    report("register a customer with 10 numbers, attribute, rebuild", registering);
    desk.close();
    ::close(master);
    ::close(slave);
    return 0;
}
