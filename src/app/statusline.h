#pragma once

#include <QObject>
#include <QQueue>
#include <QString>

class QTimer;

// The status line of the desk: texts shown one after another, each for its time, while whoever
// put them there goes on at once (a caller's number never waits behind the texts of the events
// before it). Between texts the line shows its idle text. The main window's label shows what
// `changed` says. Today it is a queue of texts; a notice that stays until it is taken back belongs
// here too.
class StatusLine : public QObject {
    Q_OBJECT
public:
    explicit StatusLine(QObject* parent = nullptr);

    // Queues `text` for `seconds` (one by default).
    void show(const QString& text, double seconds = 1.0);

    // What the line shows now: the text on show, or the idle text.
    QString current() const { return m_current; }
    // The text shown while no other text is due ("就绪", with the operator's name).
    QString idleText() const { return m_idle; }
    void setIdleText(const QString& text);
    // True while a text holds the line or waits for its turn.
    bool busy() const;

signals:
    void changed(const QString& text); // the line now shows `text` (the idle text included)
    void shown(const QString& text);   // a queued text came on show

private:
    void next();

    struct Entry {
        QString text;
        double seconds;
    };
    QQueue<Entry> m_queue;
    QTimer* m_timer;
    QString m_idle;
    QString m_current;
};
