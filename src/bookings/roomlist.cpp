/*
 * Lists rooms in a grid: roomColumns defines the columns, RoomListModel holds the rooms and a set
 * of marked names, and RoomView ties that model to a Grid. FillRoomList reads the rooms in
 * descending name order into a view. mark paints the name cell of each marked room in the overdue
 * colour until the next fill.
 */
#include "bookings/roomlist.h"

#include "core/rules/bookingstate.h"

namespace {
RecordModel<Room>::Columns roomColumns(bool centred) {
    // Every column gets the same alignment, chosen once.
    const Qt::Alignment a = centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter;
    using Column = RecordColumn<Room>;
    return {
        Column{QString(), 450, nullptr, a},
        Column{QStringLiteral("房间名称"), 1800, [](const Room& r) { return r.name; }, a},
        Column{QStringLiteral("类型"), 800, [](const Room& r) { return r.type; }, a, GridSample::Type},
        Column{QStringLiteral("容纳人数"), 800, [](const Room& r) { return r.capacity; }, a},
        Column{QStringLiteral("备注"), 1200, [](const Room& r) { return r.remark; }, a},
    };
}
} // namespace

RoomListModel::RoomListModel(bool centred, QObject* parent) : RecordModel<Room>(roomColumns(centred), parent) {}

void RoomListModel::fill(QList<Room> rooms) {
    // Marks belong to the rooms last shown, so a new fill drops them.
    m_marked.clear();
    setItems(std::move(rooms));
}

void RoomListModel::mark(const QSet<QString>& names) {
    const qsizetype before = m_marked.size();
    m_marked.unite(names);
    // Restyles only when a name was added; marking names already marked does nothing.
    if (m_marked.size() != before) restyled();
}

QColor RoomListModel::cellColour(const Room& room, int col) const {
    // Names are matched trimmed, so marks should be given trimmed; only column 1, the name, is
    // coloured, and every other cell gets an invalid QColor.
    return col == 1 && m_marked.contains(room.name.trimmed()) ? BookingState::colour(BookingState::Overdue) : QColor();
}

RoomView::RoomView(bool centred, QWidget* parent)
    : Grid(parent, new RoomListModel(centred)), m_rooms(static_cast<RoomListModel*>(rowModel())) {}

RoomView* MakeRoomView(QWidget* parent, const QString& objectName, const QRect& geometry, bool centred) {
    auto* v = new RoomView(centred, parent);
    v->setObjectName(objectName);
    v->setGeometry(geometry);
    return v;
}

void ShowRoomTitle(RoomView* view) {
    if (!view) return;
    view->layOut(false);
}

bool FillRoomList(RoomView* view) {
    if (!view) return false;
    const Loaded<QList<Room>> rooms = Rooms::list(Rooms::Order::NameDescending);
    // On failure the view keeps its rows and the caller gets false.
    if (!rooms.ok) return false;
    view->rooms()->fill(rooms.value);
    return true;
}
