#pragma once

#include "core/stores/clients.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLineEdit;

// The fields of one client as the client windows show them.
enum class ClientField { Number, Name, Type, Organisation, Address, Phone, Phone2, Remark, Registered };

// The boxes of one client with their captions: the band between a client window's title and its
// button. The new-client window and the change window lay it out each in its own way (Kind); the
// boxes keep their window's object names ("txtClient_<n>", "cboClientType"). The type box lists the stored client types
// and stays free to type.
class ClientForm : public QWidget {
    Q_OBJECT
public:
    // New: name, type, work unit, address, both phones and remark; Enter moves on and goes no
    // further. Change: the client number and the registration time (shown only) as well; Enter moves
    // on and the box still sees the key.
    enum class Kind { New, Change };

    ClientForm(Kind kind, QWidget* window);

    // The box of `field`; null for the type (a combo box) and for a field the kind does not show.
    QLineEdit* box(ClientField field) const;
    QList<QLineEdit*> boxes() const;
    // Chains the fields in tab order, the first to the last, and then `after` (the window's button);
    // called once the window has made its button, so the window's chain starts with the first field.
    void chainTabOrder(QWidget* after);

    // Every field as typed, nothing trimmed; the key stays 0 (the number box is the window's
    // business).
    Client typed() const;
    void showClient(const Client& client);
    void clear(); // every box and the type box empty

private:
    struct Placed {
        ClientField field;
        QWidget* control;
    };
    QList<Placed> m_fields; // in tab order
    QComboBox* m_type = nullptr;

    QString text(ClientField field) const;
    void setText(ClientField field, const QString& text);
};
