#pragma once

// Bookings for test fixtures, stored through the program's own booking insert. Name only the
// columns a test is about (designated initialisers, in the struct's order), e.g.
//   AddBooking({.phone = "13800138000", .room = "101", .time = "2024-03-05 18:00", .state = "预订"});

#include "core/stores/bookings.h"

#include <QList>

// Stores the booking (its `key` is ignored) and returns the key the database gave it; fails the
// running test when the booking could not be stored.
qint64 AddBooking(const Booking& booking);

// A booking as a guest usually books it: a client's name, address, type, organisation, two persons,
// taken at `taken` by 前台 and 预订; the other columns as given.
Booking SampleBooking(const QString& phone, const QString& room, const QString& time,
                      const QString& state = QStringLiteral("预订"),
                      const QString& taken = QStringLiteral("2024-03-05 09:00"));
