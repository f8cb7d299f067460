#pragma once

#include "core/rules/eventrecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The small protocol between lhdesk-phone and the simulated box of a running lhdesk: the tool
// connects to the box's local socket, sends its command words as one line (a JSON array of
// strings) and reads one reply line (a JSON object {"ok": bool, "message": text}).

// The box's socket: "lhdesk-phone.sock" in the program folder. A folder whose path is too long
// for a socket name gets "lhdesk-phone-" + a digest of the folder + ".sock" in the user's private
// runtime folder instead (XDG_RUNTIME_DIR, or the 0700 folder of this user that Qt makes in the
// temporary folder), never in a folder other users can write to. Both sides use this rule, so they
// always meet. Empty text when there is no such private folder.
QString PhoneSocketPath(const QString& programFolder);

// What a command asks of the box.
struct PhoneCommand {
    QList<CallEvent> events; // the records to post, in order (channels already counted from 0)
    bool status = false;     // "status": only report the box
    QString error;           // set when the words are not a command the box can carry out
    QString summary;         // what was done, for the reply
};

// Reads the command words: ring CH NUMBER, offhook CH, onhook CH, missed CH,
// event CH TYPE [RESULT] [TEXT…], status. CH counts from 1 as the channel selector shows it; it
// must lie within 1..channels (channels < 0: the count is not known yet and only CH >= 1 is checked).
PhoneCommand ParsePhoneCommand(const QStringList& words, int channels);

QString PhoneUsage();

QByteArray EncodePhoneRequest(const QStringList& words);
bool DecodePhoneRequest(const QByteArray& line, QStringList* words);
QByteArray EncodePhoneReply(bool ok, const QString& message);
bool DecodePhoneReply(const QByteArray& line, bool* ok, QString* message);
