#pragma once

#include "widgets/grid.h"
#include "widgets/recordmodel.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QPushButton;

// The columns of a list of single texts (a type list): the row number, then the text under `header`.
RecordModel<QString>::Columns TextListColumns(const QString& header, int twips);

// The list windows of the settings (rooms, room types, client types, operators): a window over the
// main window with a numbered list of stored rows and a row of buttons acting on the current row.
// The list shows a typed model of the stored rows: its header texts centred, the row number in
// column 0.
class ListWindow : public QWidget {
    Q_OBJECT
public:
    // A window of its own over the main window, `size` fixed, deleted when closed.
    ListWindow(const QString& objectName, const QString& title, QSize size);

protected:
    // The list over `model`, made once by the derived window where its form puts it.
    Grid* makeList(QWidget* parent, const QString& objectName, const QRect& geometry, GridRows* model);
    Grid* list() const { return m_list; }

    // Buttons "<namePrefix>_0", "<namePrefix>_1", … with `captions`, the first at `first`, each
    // next one `step` pixels to the right; a click calls buttonClicked with its index.
    void makeButtons(const QStringList& captions, const QString& namePrefix, const QRect& first, int step);
    virtual void buttonClicked(int) {}

    // Runs `reload` whenever another desk changed one of `tables` (the change feed), so the list
    // shows what the other desks added, changed or deleted without a click.
    void followChanges(const QStringList& tables, std::function<void()> reload);

    // The list laid out afresh: no rows but one blank one (`blankRow`) until the rows are loaded.
    void showTitle(bool blankRow = true) { m_list->layOut(blankRow); }
    // The struct behind the highlighted row; empty when no row is highlighted.
    template <class T> std::optional<T> current() const { return m_list->current<T>(); }

    // Asks `question` under `title` with 是/否/取消; true only for 是.
    bool confirm(const QString& question, const QString& title);

private:
    Grid* m_list = nullptr;
};
