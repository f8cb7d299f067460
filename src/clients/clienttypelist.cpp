#include "clients/clienttypelist.h"

#include "core/db/database.h"

#include <QComboBox>

void LoadClientTypes(QComboBox* combo) {
    if (!combo)
        return;
    combo->clear();
    SqlMessage msg;
    RecordsetPtr rs = RunSql(QStringLiteral("select * from ClientType order by 职务"), msg);
    if (!rs)
        return;
    for (; !rs->isEOF(); rs->MoveNext())
        combo->addItem(rs->text(0).trimmed());
    rs->Close();
    combo->setCurrentIndex(-1);
    combo->setEditText(QString());
}
