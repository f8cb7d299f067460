#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class Form1;
#include "widgets/windowutils.h"

// The end of a run, from the main window's "关闭": closes the caller-ID box, prunes old
// recordings and call records, empties the work table, backs the database up into DataBak and
// ends the program, showing each step in the notice window. Once started it cannot be cancelled;
// the main window stays on screen behind the notice until the end.
class ShutdownSequence : public QObject {
    Q_OBJECT
public:
    explicit ShutdownSequence(Form1* main);

    // Runs every step, then `endProgram` (the program leaves its event loop there).
    void run(const std::function<void()>& endProgram);

    frmExit* notice() const { return m_notice; }

    // The sequence of this main window, when one has started (it stays until the program ends).
    static ShutdownSequence* of(const Form1* main);

signals:
    // Each text the notice shows, as it is shown.
    void noticeShown(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void say(const QString& text);
    void freezeData();

    Form1* m_main;
    QPointer<frmExit> m_notice;
    bool m_started = false;
};

// Starts the shutdown for `main` unless it has already started (a second "关闭" during the waits
// is ignored).
void RunShutdown(Form1* main, const std::function<void()>& endProgram);

// SIGTERM, SIGINT and SIGHUP end the program as "关闭" does (once the main window is open; before
// that they just end it). The handler only writes to a socket that the event loop watches, so the
// shutdown runs on the user-interface thread like any other. Safe to call more than once.
void WatchExitSignals();
