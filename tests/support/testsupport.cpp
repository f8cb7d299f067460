#include "support/testsupport.h"

#include "data/database.h"
#include "shell/clock.h"
#include "shell/delay.h"
#include "shell/formregistry.h"
#include "shell/messagebox.h"
#include "shell/programfolder.h"
#include "shell/startup.h"
#include "shell/state.h"
#include "shell/windowutils.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

TestHome::TestHome(bool demo) : m_dir(std::make_unique<QTemporaryDir>()) {
    ProgramFolder::use(m_dir->path());
    if (!OpenProgramDatabase(demo)) qFatal("test database could not be created in %s", qPrintable(m_dir->path()));
}

TestHome::~TestHome() {
    forms().unloadAll();
    Db::close();
}

QString TestHome::path() const {
    return m_dir->path();
}

QString TestHome::file(const QString& relative) const {
    return m_dir->path() + QLatin1Char('/') + relative;
}

void ResetForTest(const QDateTime& now, double waitFactor) {
    forms().unloadAll();
    ResetProcessState();
    if (now.isValid())
        Clock::set(now);
    else
        Clock::reset();
    SetWaitFactor(waitFactor);
    MessageBox::setTestMode(true);
    MessageBox::clearShown();
    ClearFlashedTexts();
}

DatabaseLock::DatabaseLock() : m_name(QStringLiteral("lhdesk-test-lock")) {
    m_previousTimeout = Db::busyTimeout();
    Db::setBusyTimeout(50);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        other.setDatabaseName(Db::path());
        if (other.open()) {
            QSqlQuery q(other);
            m_held = q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
            if (!m_held) qWarning().noquote() << "the test lock was not taken:" << q.lastError().text();
        }
    }
}

DatabaseLock::~DatabaseLock() {
    release();
}

void DatabaseLock::release() {
    if (m_released) return;
    m_released = true;
    {
        QSqlDatabase other = QSqlDatabase::database(m_name, false);
        if (m_held) QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    Db::setBusyTimeout(m_previousTimeout);
    m_held = false;
}

void Exec(const QString& sql, const QVariantList& values) {
    SqlMessage m;
    if (!ExecSql(sql, values, &m))
        QFAIL(qPrintable(QStringLiteral("fixture statement failed: %1 -- %2").arg(sql, m.text())));
}

QString Scalar(const QString& sql, const QVariantList& values) {
    QSqlQuery q(Db::connection());
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec() || !q.next()) return QString();
    return q.value(0).toString();
}

int Count(const QString& sql, const QVariantList& values) {
    return Scalar(sql, values).toInt();
}
