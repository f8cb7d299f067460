#include "clients/clienttypelist.h"

#include "core/stores/clients.h"

#include <QComboBox>

void LoadClientTypes(QComboBox* combo) {
    if (!combo) return;
    combo->clear();
    // A read that fails part way lists the types read before it.
    const Loaded<QStringList> types = ClientTypes::list();
    for (const QString& type : *types)
        combo->addItem(type.trimmed());
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}
