#include "bookings/roomlist.h"

#include "core/db/database.h"
#include "widgets/grid.h"

void ShowRoomTitle(Grid* grid) {
    if (!grid) return;
    grid->setCols(5);
    grid->setHeaders({QString(), QStringLiteral("房间名称"), QStringLiteral("类型"), QStringLiteral("容纳人数"),
                      QStringLiteral("备注")});
    grid->setRows(1);
    grid->setColMinText(2, GridSample::Type);
    const int widths[] = {450, 1800, 800, 800, 1200};
    for (int c = 0; c < 5; ++c) {
        grid->setColWidthTwips(c, widths[c]);
        grid->setCellAlignment(0, c, Qt::AlignCenter);
    }
}

bool FillRoomList(Grid* grid) {
    if (!grid) return false;
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select  * from Desk order by 名称 Desc"), msg);
    for (int c = 0; c < grid->Cols(); ++c)
        grid->setColAlignment(c, Qt::AlignCenter);
    if (!rs) return false;
    QList<QStringList> rows;
    for (; !rs->isEOF(); rs->MoveNext())
        rows.append({rs->text(0), rs->text(1), rs->text(2), rs->text(3)});
    const bool failed = rs->failed();
    rs->Close();
    if (failed) return false;
    for (const QStringList& cells : rows)
        grid->addRow(QStringList{QString::number(grid->Rows())} + cells);
    return true;
}

void RenumberRows(Grid* grid) {
    if (!grid) return;
    for (int r = 1; r < grid->Rows(); ++r)
        grid->setTextMatrix(r, 0, QString::number(r));
}
