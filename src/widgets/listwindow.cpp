#include "widgets/listwindow.h"

#include "widgets/controls.h"
#include "widgets/formregistry.h"
#include "widgets/grid.h"
#include "widgets/messagebox.h"

#include <QPushButton>

ListWindow::ListWindow(const QString& objectName, const QString& title, QSize size)
    : QWidget(forms().mainWindow(), Qt::Window) {
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    setFixedSize(size);
}

Grid* ListWindow::makeList(QWidget* parent, const QString& objectName, const QRect& geometry) {
    m_list = MakeGrid(parent, objectName, geometry);
    return m_list;
}

void ListWindow::makeButtons(const QStringList& captions, const QString& namePrefix, const QRect& first, int step) {
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton* b = MakeButton(this, captions.at(i), QStringLiteral("%1_%2").arg(namePrefix).arg(i),
                                    first.translated(i * step, 0));
        connect(b, &QPushButton::clicked, this, [this, i] { buttonClicked(i); });
    }
}

void ListWindow::showHeaders(const QStringList& headers, const QList<int>& widthsTwips) {
    const int cols = int(headers.size());
    m_list->setCols(cols);
    m_list->setHeaders(headers);
    m_list->setRows(2);
    m_list->clearRow(1);
    for (int c = 0; c < cols; ++c) {
        m_list->setColAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        m_list->setCellAlignment(0, c, Qt::AlignCenter);
        m_list->setCellAlignment(1, c, Qt::AlignCenter);
    }
    for (int c = 0; c < widthsTwips.size() && c < cols; ++c)
        m_list->setColWidthTwips(c, widthsTwips.at(c));
}

void ListWindow::showRows(const QList<QStringList>& rows, Qt::Alignment alignment) {
    const int cols = m_list->Cols();
    m_list->setRows(1);
    for (const QStringList& values : rows) {
        QStringList cells{QString::number(m_list->Rows())};
        for (int c = 1; c < cols; ++c)
            cells << values.value(c - 1);
        m_list->addRow(cells);
        const int r = m_list->Rows() - 1;
        for (int c = 0; c < cols; ++c)
            m_list->setCellAlignment(r, c, alignment);
    }
}

int ListWindow::currentRow() const {
    return m_list->Row();
}

QString ListWindow::currentText(int col) const {
    return m_list->TextMatrix(m_list->Row(), col).trimmed();
}

bool ListWindow::confirm(const QString& question, const QString& title) {
    return MessageBox::show(question, title, MessageBox::Buttons::YesNoCancel, this) == MessageBox::Answer::Yes;
}
