#pragma once

#include <QTimer>
#include <QWidget>

// A working screen of the menu (workbench, today's bookings, clients, queries, settings page): a
// child of the main window that lies over its body below the banner and scales its controls with
// it. The screen builds its controls at its designed size, then calls finishLoad().
class DockedScreen : public QWidget {
    Q_OBJECT
public:
    explicit DockedScreen(QWidget* parent = nullptr); // null: the main window, when there is one

    // True when the screen was loaded while LayoutHold was not "1" (the load did its work).
    bool loadedLive() const { return m_live; }

protected:
    // Records the designed layout and docks, unless LayoutHold is "1" (then returns false and the
    // screen's load does nothing further).
    bool finishLoad();
    // Whether a resize docks and lays out even while LayoutHold is "1" (the client list does).
    void setResizeIgnoresHold(bool on) { m_resizeIgnoresHold = on; }

    void resizeEvent(QResizeEvent* e) override;

private:
    QTimer* TimForm; // 500 ms: keeps the screen docked
    bool m_live = false;
    bool m_resizeIgnoresHold = false;
    bool m_inResize = false;
};
