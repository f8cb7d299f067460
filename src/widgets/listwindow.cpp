/*
 * Builds the settings list windows. The constructor makes a fixed-size window over the main
 * window. makeList and makeButtons lay out its grid and buttons, followChanges reloads when shared
 * tables change, and confirm turns a three-way question into yes or not-yes.
 */
#include "widgets/listwindow.h"

#include "core/db/changefeed.h"
#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/messagebox.h"

#include <QPushButton>

RecordModel<QString>::Columns TextListColumns(const QString& header, int twips) {
    // Column 0 has an empty header, 450 twips and no text function, so it holds the row number.
    return {RecordColumn<QString>{QString(), 450},
            RecordColumn<QString>{header, twips, [](const QString& t) { return t; }}};
}

ListWindow::ListWindow(const QString& objectName, const QString& title, QSize size)
    : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFixedSize(size);
}

void ListWindow::followChanges(const QStringList& tables, std::function<void()> reload) {
    // The window is the connection's context, so the connection ends when the window is deleted on
    // close.
    connect(&ChangeFeed::program(), &ChangeFeed::tablesChanged, this,
            [tables, reload = std::move(reload)](const QStringList& changed) {
                // Reloads once per notice even when several of the changed tables match.
                for (const QString& t : changed)
                    if (tables.contains(t)) return reload();
            });
}

Grid* ListWindow::makeList(QWidget* parent, const QString& objectName, const QRect& geometry, GridRows* model) {
    // Each call replaces m_list, and showTitle and current() use only the latest grid.
    m_list = new Grid(parent, model);
    m_list->setObjectName(objectName);
    m_list->setGeometry(geometry);
    return m_list;
}

void ListWindow::makeButtons(const QStringList& captions, const QString& namePrefix, const QRect& first, int step) {
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton* b = MakeButton(this, captions.at(i), QStringLiteral("%1_%2").arg(namePrefix).arg(i),
                                    first.translated(i * step, 0));
        // i is captured by value, so each button reports its own index.
        connect(b, &QPushButton::clicked, this, [this, i] { buttonClicked(i); });
    }
}

bool ListWindow::confirm(const QString& question, const QString& title) {
    // No, Cancel and closing the box all give false.
    return MessageBox::show(question, title, MessageBox::Buttons::YesNoCancel, this) == MessageBox::Answer::Yes;
}
