/*
 * Finds one of the workbench's numbered client boxes by building its object name.
 */
#include "support/workbenchboxes.h"

#include "support/testsupport.h"

#include <QLineEdit>

QLineEdit* ClientBox(const QObject* workbench, int index) {
    return Find<QLineEdit>(workbench, QStringLiteral("txtClient_%1").arg(index));
}
