#include "bookings/roomlist.h"

#include "core/stores/rooms.h"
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
    const Loaded<QList<Room>> rooms = Rooms::list(Rooms::Order::NameDescending);
    for (int c = 0; c < grid->Cols(); ++c)
        grid->setColAlignment(c, Qt::AlignCenter);
    if (!rooms.ok) return false;
    for (const Room& room : rooms.value)
        grid->addRow({QString::number(grid->Rows()), room.name, room.type, room.capacity, room.remark});
    return true;
}

void RenumberRows(Grid* grid) {
    if (!grid) return;
    for (int r = 1; r < grid->Rows(); ++r)
        grid->setTextMatrix(r, 0, QString::number(r));
}
