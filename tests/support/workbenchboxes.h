#pragma once

// The workbench's client boxes by their place, as the tests that hand it callers use them.

#include <QString>

class QLineEdit;
class QObject;

// Box `index` of the workbench's client boxes (txtClient_<index>): 0 name, 1 phone, 2 address,
// 3 second phone, 4 client remark, 5 booking remark, 6 organisation.
QLineEdit* ClientBox(const QObject* workbench, int index);
