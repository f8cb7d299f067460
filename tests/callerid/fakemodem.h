#pragma once

// A caller-ID modem for tests: the master side of a pseudo-terminal, answering the Hayes commands
// it is sent, with the slave side reachable under a fixed path (a symbolic link) so that unplugging
// (closing the master) and plugging back in (a new pseudo-terminal under the same path) look to the
// program like a USB modem going and coming back.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class FakeModem : public QObject {
public:
    enum class Answer { Ok, Error, Silent };

    explicit FakeModem(QString linkPath) : m_link(std::move(linkPath)) {}
    ~FakeModem() override { unplug(); }

    // How the modem answers: every command OK unless listed here.
    QHash<QByteArray, Answer> answers;
    QByteArray model = "USR5637 56K FAXMODEM";
    QList<QByteArray> commands; // every command received, in order

    bool plugIn() {
        int master = -1, slave = -1;
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        const QByteArray slaveName = ttyname(slave);
        ::close(slave); // the program opens it; the master alone keeps it alive
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        m_master = master;
        QFile::remove(m_link);
        if (!QFile::link(QString::fromLocal8Bit(slaveName), m_link)) return false;
        m_notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { readCommands(); });
        return true;
    }

    // The modem pulled out: the program's reads fail, and the path leads nowhere.
    void unplug() {
        delete m_notifier;
        m_notifier = nullptr;
        if (m_master >= 0) ::close(m_master);
        m_master = -1;
        QFile::remove(m_link);
    }

    void print(const QByteArray& bytes) {
        if (m_master >= 0) QVERIFY(::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size());
    }

private:
    void readCommands() {
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0) break;
            m_input.append(buf, n);
        }
        qsizetype end;
        while ((end = m_input.indexOf('\r')) >= 0) {
            const QByteArray command = m_input.left(end).trimmed();
            m_input.remove(0, end + 1);
            if (command.isEmpty()) continue;
            commands << command;
            const Answer a = answers.value(command, Answer::Ok);
            if (a == Answer::Silent) continue;
            QByteArray reply = command + "\r\r\n"; // E1: the echo, then the reply on a line of its own
            if (command == "AT I" && a == Answer::Ok) reply += model + "\r\n";
            reply += a == Answer::Ok ? "OK\r\n" : "ERROR\r\n";
            print(reply);
        }
    }

    QString m_link;
    int m_master = -1;
    QSocketNotifier* m_notifier = nullptr;
    QByteArray m_input;
};
