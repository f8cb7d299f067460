#pragma once

#include "core/db/database.h"
#include "core/stores/loaded.h"

#include <QList>

#include <algorithm>
#include <climits>
#include <functional>

// A read handed over a part at a time, so that a screen can show the first rows of a large result
// at once and take the rest while the operator looks at them. On the embedded database the
// statement stays open between parts (other statements, writes included, may run on the
// connection meanwhile); on a server every row is read at once, since a server connection that
// runs another statement between two parts loses the rest of the result. As with ReadRows, a read
// the engine refused is never passed off as the end of the rows: ok() is false and error() tells.
template <class Item> class RowStream {
public:
    using Read = std::function<Item(Recordset&)>;

    RowStream() = default; // no rows
    RowStream(RowStream&&) noexcept = default;
    RowStream& operator=(RowStream&&) noexcept = default;
    RowStream(const RowStream&) = delete; // two readers of one statement would share its rows
    RowStream& operator=(const RowStream&) = delete;
    RowStream(const QString& sql, const QVariantList& values, Read read) : m_read(std::move(read)) {
        SqlMessage msg;
        m_rs = RunSqlRead(sql, msg, values);
        if (!m_rs) {
            fail(msg.text());
            return;
        }
        m_done = false;
        if (Db::isServer()) {
            take(INT_MAX, m_ahead);
        } else if (m_rs->failed()) { // runs the statement: a refusal shows before the first part
            fail(m_rs->lastError());
        }
    }

    // Appends up to `count` further rows to `out`; false once the read has failed.
    bool next(int count, QList<Item>& out) {
        const qsizetype ahead = std::min<qsizetype>(count, m_ahead.size() - m_handedOver);
        for (qsizetype i = 0; i < ahead; ++i)
            out.append(std::move(m_ahead[m_handedOver++]));
        if (m_handedOver == m_ahead.size()) {
            m_ahead.clear();
            m_handedOver = 0;
        }
        take(count - int(ahead), out);
        return m_ok;
    }
    // Every row still to come.
    Loaded<QList<Item>> all() {
        Loaded<QList<Item>> out;
        out.ok = next(INT_MAX, out.value);
        out.error = m_error;
        return out;
    }
    // Every row has been handed over, or the read failed.
    bool atEnd() const { return m_done && m_handedOver == m_ahead.size(); }
    bool ok() const { return m_ok; }
    const QString& error() const { return m_error; }

private:
    void take(int count, QList<Item>& out) {
        if (m_done) return;
        for (int n = 0; n < count && !m_rs->isEOF(); ++n, m_rs->MoveNext())
            out.append(m_read(*m_rs));
        if (m_rs->failed())
            fail(m_rs->lastError());
        else if (m_rs->isEOF())
            finish();
    }
    void fail(const QString& error) {
        m_ok = false;
        m_error = error;
        finish();
    }
    void finish() {
        m_done = true;
        if (m_rs) m_rs->Close();
        m_rs.reset();
    }

    RecordsetPtr m_rs;
    Read m_read;
    QList<Item> m_ahead; // read at once from a server, handed over in parts
    qsizetype m_handedOver = 0;
    bool m_done = true;
    bool m_ok = true;
    QString m_error;
};
