#pragma once

// A scripted SIP peer on loopback, standing in for a switchboard: it sends requests exactly as the
// test writes them (so every header form reaches the desk's stack as written) and keeps the
// answers, read by their status line, CSeq and Call-ID only.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QNetworkDatagram>
#include <QObject>
#include <QStringList>
#include <QUdpSocket>

class SipPeer : public QObject {
public:
    QUdpSocket socket;
    QList<QByteArray> received;

    SipPeer() {
        connect(&socket, &QUdpSocket::readyRead, this, [this] {
            while (socket.hasPendingDatagrams())
                received << socket.receiveDatagram().data();
        });
    }
    bool open(const QHostAddress& address = QHostAddress::LocalHost) { return socket.bind(address, 0); }
    quint16 port() const { return socket.localPort(); }
    void send(const QByteArray& text, quint16 to) { socket.writeDatagram(text, QHostAddress::LocalHost, to); }

    struct Call {
        QByteArray id;
        QByteArray branch;
        QByteArray from = "<sip:13800138000@127.0.0.1>;tag=caller1";
        QByteArray fromHeader = "From";
        QByteArray to = "<sip:6001@127.0.0.1>";
        QByteArray extra; // more header lines, each ending in CRLF
    };

    QByteArray invite(const Call& c, quint16 desk) const {
        return head("INVITE", c, desk) + c.fromHeader + ": " + c.from + "\r\n" + c.extra + "CSeq: 1 INVITE\r\n" +
               "Contact: <sip:caller@127.0.0.1:" + QByteArray::number(port()) + ">\r\nContent-Length: 0\r\n\r\n";
    }
    QByteArray cancel(const Call& c, quint16 desk, const QByteArray& reason = {}) const {
        return head("CANCEL", c, desk) + c.fromHeader + ": " + c.from + "\r\nCSeq: 1 CANCEL\r\n" + reason +
               "Content-Length: 0\r\n\r\n";
    }
    QByteArray request(const QByteArray& method, const Call& c, quint16 desk, const QByteArray& to = {}) const {
        Call other = c;
        if (!to.isEmpty()) other.to = to;
        return head(method, other, desk) + c.fromHeader + ": " + c.from + "\r\nCSeq: 2 " + method +
               "\r\nContent-Length: 0\r\n\r\n";
    }

    // "180 INVITE", "487 INVITE", "200 CANCEL", … of one call, in arrival order.
    QStringList answers(const QByteArray& callId) const {
        QStringList out;
        for (const QByteArray& r : received) {
            if (!r.startsWith("SIP/2.0 ") || !r.contains("\r\nCall-ID: " + callId + "\r\n")) continue;
            const QByteArray code = r.mid(8, 3);
            const qsizetype cseq = r.indexOf("\r\nCSeq: ");
            const QByteArray method = r.mid(cseq + 8, r.indexOf("\r\n", cseq + 2) - cseq - 8).split(' ').value(1);
            out << QString::fromLatin1(code + ' ' + method);
        }
        return out;
    }

private:
    QByteArray head(const QByteArray& method, const Call& c, quint16 desk) const {
        return method + " sip:6001@127.0.0.1:" + QByteArray::number(desk) +
               " SIP/2.0\r\nVia: SIP/2.0/UDP 127.0.0.1:" + QByteArray::number(port()) + ";branch=z9hG4bK" +
               (c.branch.isEmpty() ? c.id : c.branch) + ";rport\r\nMax-Forwards: 70\r\nTo: " + c.to +
               "\r\nCall-ID: " + c.id + "\r\n";
    }
};
