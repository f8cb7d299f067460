/*
 * Hashes and checks operator passwords in libsodium's Argon2id string form; both functions give
 * empty text or false, without touching the password, when libsodium cannot be initialised.
 */
#include "core/system/password.h"

#include <QByteArray>
#include <sodium.h>

namespace {
bool ready() {
    // A function-local static, so sodium_init runs once, on first use, and every later call reuses
    // its result.
    static const bool ok = sodium_init() >= 0;
    return ok;
}
} // namespace

namespace Password {

QString hash(const QString& plain) {
    if (!ready()) return QString();
    const QByteArray pw = plain.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), quint64(pw.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool verify(const QString& plain, const QString& stored) {
    if (!ready() || stored.isEmpty()) return false;
    const QByteArray h = stored.toLatin1();
    // A stored value of crypto_pwhash_STRBYTES or more cannot be a hash string with its
    // terminator, so it is refused before libsodium reads it.
    if (h.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray pw = plain.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), pw.constData(), quint64(pw.size())) == 0;
}

} // namespace Password
