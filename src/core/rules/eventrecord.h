#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The caller-ID box reports every event as a fixed 652-byte record (little-endian):
//   0  2  not used
//   2  2  channel number, signed
//   4  4  event type
//   8  4  not used
//  12  4  result value, signed (events 21 and 100 carry one)
//  16  4  not used
//  20 600 data text in code page 936, ended by a zero byte when shorter (event 4: the number)
// 620 32  not used
inline constexpr int kEventRecordSize = 652;
inline constexpr int kEventDataOffset = 20;
inline constexpr int kEventDataSize = 600;

// Event types the call handling acts on; every other type is only shown.
namespace CallEventType {
inline constexpr qint32 OffHook = 1;    // receiver lifted
inline constexpr qint32 OnHook = 2;     // receiver put down
inline constexpr qint32 Ringing = 3;    // the line rings
inline constexpr qint32 CallerId = 4;   // the caller's number arrived
inline constexpr qint32 MissedCall = 5; // the caller gave up
inline constexpr qint32 Ringback = 21;  // carries a result value
inline constexpr qint32 SoftHook = 100; // carries a result value
} // namespace CallEventType

struct CallEvent {
    qint16 channel = 0;
    qint32 type = 0;
    qint32 result = 0;
    QString data;

    bool operator==(const CallEvent&) const = default;
};

// The record of `event`. The data text is written in code page 936; a text longer than the field
// is cut at the last whole character that fits, and a shorter one is ended by a zero byte.
QByteArray EncodeEventRecord(const CallEvent& event);

// Reads a record; nullopt when fewer than 652 bytes are given (bytes beyond 652 are ignored).
// The data text runs to the first zero byte, or over the whole field when there is none.
std::optional<CallEvent> DecodeEventRecord(const QByteArray& record);

// Text in code page 936 and back (the box's texts, and the paths handed to it).
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const QByteArray& bytes);
