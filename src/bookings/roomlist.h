#pragma once

#include "core/stores/rooms.h"
#include "widgets/grid.h"
#include "widgets/recordmodel.h"

#include <QSet>

#include <optional>

// The room list of the workbench and of the modify window: row number, 房间名称, 类型, 容纳人数, 备注.
// The rooms list shows every column centred; the workbench's list of the rooms of a booking keeps
// them left. A room the workbench marks has its name's cell in the overdue colour until the list is
// filled again.
class RoomListModel : public RecordModel<Room> {
public:
    explicit RoomListModel(bool centred, QObject* parent = nullptr);
    // Fills the list; the marks go.
    void fill(QList<Room> rooms);
    // Marks the rooms whose name (trimmed) is in `names`, besides those marked already.
    void mark(const QSet<QString>& names);

protected:
    QColor cellColour(const Room& room, int col) const override;

private:
    QSet<QString> m_marked;
};

class RoomView : public Grid {
    Q_OBJECT
public:
    explicit RoomView(bool centred, QWidget* parent = nullptr);
    RoomListModel* rooms() const { return m_rooms; }
    std::optional<Room> currentRoom() const { return current<Room>(); }

private:
    RoomListModel* m_rooms;
};

RoomView* MakeRoomView(QWidget* parent, const QString& objectName, const QRect& geometry, bool centred);

// Lays the list out with the header row only.
void ShowRoomTitle(RoomView* view);
// Fills it with every room, by name in descending order (false, and no room shown, when the rooms
// cannot be read).
bool FillRoomList(RoomView* view);
