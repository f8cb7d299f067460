/*
 * Defines the two client column sets and wraps them in a table model and a Grid view. Each column
 * pairs a heading, a width, a getter that reads one Client field as text and an alignment; some
 * also carry a GridSample. clientColumns picks the set and ClientTableModel hands it to
 * RecordModel, keying rows by client number. ClientView builds that model and keeps a typed
 * pointer to it.
 */
#include "widgets/clientmodel.h"

namespace {
using Column = RecordColumn<Client>;

// The integer key as decimal text, e.g. key 1024 gives "1024".
QString number(const Client& c) {
    return QString::number(c.key);
}
QString name(const Client& c) {
    return c.name;
}
QString phone(const Client& c) {
    return c.phone;
}
QString address(const Client& c) {
    return c.address;
}
QString type(const Client& c) {
    return c.type;
}
QString organisation(const Client& c) {
    return c.organisation;
}
QString phone2(const Client& c) {
    return c.phone2;
}
QString remark(const Client& c) {
    return c.remark;
}
QString registered(const Client& c) {
    return c.registered;
}

// Any layout other than Directory gets the Candidates set. Both sets start with an untitled column
// that has no getter, which holds the row numbers. Directory gives the client number width 0 so
// the Grid hides it, and aligns text to the top rather than centring it vertically.
RecordModel<Client>::Columns clientColumns(ClientLayout layout) {
    if (layout == ClientLayout::Directory) {
        const Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop;
        return {
            Column{QString(), 450, nullptr, a},
            Column{QStringLiteral("客户编号"), 0, number, a},
            Column{QStringLiteral("姓名"), 1500, name, a},
            Column{QStringLiteral("职务"), 1500, type, a, GridSample::Type},
            Column{QStringLiteral("单位"), 2200, organisation, a},
            Column{QStringLiteral("地址"), 4500, address, a},
            Column{QStringLiteral("电话1"), 1200, phone, a, GridSample::Phone},
            Column{QStringLiteral("电话 2"), 1500, phone2, a, GridSample::Phone},
            Column{QStringLiteral("备注"), 3000, remark, a},
            Column{QStringLiteral("登记时间"), 2000, registered, a, GridSample::Second},
        };
    }
    const Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter;
    return {
        Column{QString(), 450, nullptr, a},
        Column{QStringLiteral("客户编号"), 1000, number, a},
        Column{QStringLiteral("姓名"), 800, name, a},
        Column{QStringLiteral("电话"), 1200, phone, a, GridSample::Phone},
        Column{QStringLiteral("地址"), 4000, address, a},
        Column{QStringLiteral("职务"), 1200, type, a, GridSample::Type},
        Column{QStringLiteral("单位"), 1200, organisation, a},
        Column{QStringLiteral("电话2"), 1200, phone2, a, GridSample::Phone},
        Column{QStringLiteral("备注"), 1200, remark, a},
        Column{QStringLiteral("登记时间"), 1600, registered, a, GridSample::Second},
    };
}
} // namespace

ClientTableModel::ClientTableModel(ClientLayout layout, QObject* parent)
    : RecordModel<Client>(clientColumns(layout), parent) {
    // The row key is the client number, so a row keeps identifying its client after a sort or
    // reload.
    setKey([](const Client& c) { return QVariant(c.key); });
}

// The cast holds because the model just handed to Grid is a ClientTableModel, and Grid reparents
// that model to itself.
ClientView::ClientView(ClientLayout layout, QWidget* parent)
    : Grid(parent, new ClientTableModel(layout)), m_clients(static_cast<ClientTableModel*>(rowModel())) {}

// The layout is fixed when the view is constructed; only the name and geometry are set afterwards.
ClientView* MakeClientView(QWidget* parent, const QString& objectName, const QRect& geometry, ClientLayout layout) {
    auto* v = new ClientView(layout, parent);
    v->setObjectName(objectName);
    v->setGeometry(geometry);
    return v;
}
