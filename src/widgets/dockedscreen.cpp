/*
 * Keeps a working screen docked to the main window. A 500 ms timer calls DockToMain from
 * construction on. finishLoad records the designed layout unless LayoutHold is "1". After that,
 * each resize redocks the screen and rescales its controls.
 */
#include "widgets/dockedscreen.h"

#include "core/state.h"
#include "widgets/formregistry.h"
#include "widgets/layout.h"
#include "widgets/windowutils.h"

#include <QResizeEvent>

DockedScreen::DockedScreen(QWidget* parent) : QWidget(parent ? parent : forms().mainWindow()) {
    // With no main window to take as parent, the screen becomes its own top-level window.
    if (!parentWidget()) setWindowFlag(Qt::Window);
    setAutoFillBackground(true);
    TimForm = new QTimer(this);
    TimForm->setObjectName(QStringLiteral("TimForm"));
    TimForm->setInterval(500);
    connect(TimForm, &QTimer::timeout, this, [this] { DockToMain(this); });
    TimForm->start();
}

bool DockedScreen::finishLoad() {
    if (LayoutHold == QLatin1String("1")) return false;
    m_live = true;
    SaveLayout(this);
    DockToMain(this);
    return true;
}

void DockedScreen::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (!m_live || m_inResize) return;
    if (!m_resizeIgnoresHold && LayoutHold == QLatin1String("1")) return;
    // This guard blocks re-entry if docking or rescaling resizes the screen again.
    m_inResize = true;
    DockToMain(this, m_resizeIgnoresHold);
    ResizeControls(this);
    m_inResize = false;
}
