#pragma once

#include <QObject>
#include <QQueue>
#include <QString>
#include <QStringList>

class QTimer;

// The status line of the desk: texts shown one after another, each for its time, while whoever
// put them there goes on at once (a caller's number never waits behind the texts of the events
// before it). Between texts the line shows its idle text. The main window's label shows what
// `changed` says.
//
// The line never shows stale texts: when the newest text would wait more than `MaxBehindSeconds`
// behind the older ones, those are skipped and the newest is shown with the number skipped. A failure that loses or
// endangers data is a notice instead: it stays beside the texts until the operator dismisses it, the oldest first.
class StatusLine : public QObject {
    Q_OBJECT
public:
    static constexpr double MaxBehindSeconds = 5.0;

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

    // A lasting notice; the same text standing already is not added again.
    void notice(const QString& text);
    // The notices not yet dismissed, the oldest first.
    QStringList notices() const { return m_notices; }
    // The oldest notice is taken away.
    void dismissNotice();

    // The text shown in place of the newest one when `skipped` older texts were passed over.
    static QString skippedText(const QString& newest, int skipped);

signals:
    void changed(const QString& text); // the line now shows `text` (the idle text included)
    void shown(const QString& text);   // a queued text came on show
    void noticesChanged();             // a notice came or was dismissed

private:
    void next();

    struct Entry {
        QString text;
        double seconds;
    };
    QQueue<Entry> m_queue;
    double m_queuedSeconds = 0; // of the texts in m_queue
    QTimer* m_timer;
    QString m_idle;
    QString m_current;
    QStringList m_notices;
};
