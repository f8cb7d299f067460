// lhdesk-phone [--home DIR] COMMAND: makes the running lhdesk of a program folder receive calls
// through its simulated caller-ID box.

#include "core/callerid/phonecommand.h"
#include "core/system/programfolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTextStream>
#include <QThread>

namespace {

const char* kUsage = "usage: lhdesk-phone [--home DIR] COMMAND\n"
                     "  --home DIR   the program folder of the running lhdesk; default as lhdesk: $LHDESK_HOME,\n"
                     "               else this program's folder when it holds a file 'portable' or LhData.db,\n"
                     "               else $XDG_DATA_HOME/lhdesk (~/.local/share/lhdesk)\n";

constexpr int kBusyPatienceMs = 15000;

int usage(QTextStream& out, int code) {
    out << kUsage << PhoneUsage();
    return code;
}

} // namespace

// Exit codes: 0 when lhdesk accepts the command, 1 when it refuses it, 2 for bad usage, 3 when it
// cannot be reached or its answer is unreadable, and 4 when it stays busy past the patience time.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();

    QStringList words;
    QString homeOption;
    // Arguments other than --home and --help are kept in order as the command words. A repeated
    // --home lets the last one win.
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--home")) {
            // The ++i consumes the value, so a trailing --home or an empty value ends with exit 2.
            if (++i >= args.size() || args.at(i).isEmpty()) {
                err << "lhdesk-phone: --home needs a value\n";
                return usage(err, 2);
            }
            homeOption = args.at(i);
        } else if (a.startsWith(QLatin1String("--home="))) {
            // Skips the seven characters of "--home=".
            homeOption = a.mid(7);
            if (homeOption.isEmpty()) {
                err << "lhdesk-phone: --home needs a value\n";
                return usage(err, 2);
            }
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            return usage(out, 0);
        } else {
            words << a;
        }
    }
    if (words.isEmpty()) return usage(err, 2);
    // The command is parsed here only to reject bad words before contacting lhdesk. The raw words
    // are what get sent.
    const PhoneCommand check = ParsePhoneCommand(words, -1);
    if (!check.error.isEmpty()) {
        err << "lhdesk-phone: " << check.error << "\n";
        return usage(err, 2);
    }

    const QString home = ProgramFolder::choose(homeOption, QCoreApplication::applicationDirPath()).data;
    const QString socketPath = PhoneSocketPath(home);
    // An empty path means no usable socket location could be formed for this folder.
    if (socketPath.isEmpty()) {
        err << "lhdesk-phone: the path of " << home
            << " is too long for a socket and there is no private runtime folder (XDG_RUNTIME_DIR)\n";
        return 3;
    }
    QLocalSocket socket;
    // A desk that is busy (its queue of waiting connections full, its window thread at work) lets
    // the connection wait: tried again for a while before giving up as "busy". A socket nobody
    // listens on, or none at all, means lhdesk is not running there.
    QDeadlineTimer patience(kBusyPatienceMs);
    for (;;) {
        socket.connectToServer(socketPath);
        // Each wait is clamped to 100 to 3000 ms. With 15000 ms left it waits 3000 ms, and with 40
        // ms left it still waits 100 ms, so the total can slightly overrun the patience time.
        if (socket.waitForConnected(int(qBound(qint64(100), patience.remainingTime(), qint64(3000))))) break;
        const QLocalSocket::LocalSocketError why = socket.error();
        // Resets the failed socket so the next connectToServer starts fresh.
        socket.abort();
        if (why == QLocalSocket::ServerNotFoundError || why == QLocalSocket::ConnectionRefusedError) {
            err << "lhdesk-phone: lhdesk is not running with the simulated caller-ID box in " << home
                << " (start it there with --device sim)\n";
            return 3;
        }
        // Any other error, such as a timeout, is retried until the patience runs out.
        if (patience.hasExpired()) {
            err << "lhdesk-phone: lhdesk is busy and did not take the command in time; try again\n";
            return 4;
        }
        QThread::msleep(50);
    }
    socket.write(EncodePhoneRequest(words));
    if (!socket.waitForBytesWritten(3000)) {
        err << "lhdesk-phone: the command could not be sent: " << socket.errorString() << "\n";
        return 3;
    }
    QByteArray reply;
    // The reply ends at a newline and may arrive in pieces. The 30-second limit applies to each
    // piece, not to the whole reply.
    while (!reply.contains('\n')) {
        if (!socket.waitForReadyRead(30000)) { // a desk at work answers late, not never
            err << "lhdesk-phone: lhdesk did not answer\n";
            return 3;
        }
        reply += socket.readAll();
    }
    socket.disconnectFromServer();
    bool ok = false;
    QString message;
    if (!DecodePhoneReply(reply, &ok, &message)) {
        err << "lhdesk-phone: unreadable answer from lhdesk\n";
        return 3;
    }
    (ok ? out : err) << (ok ? "" : "lhdesk-phone: ") << message << "\n";
    return ok ? 0 : 1;
}
