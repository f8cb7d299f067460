/*
 * Builds and stores fixture bookings. SampleBooking fills fixed guest details around the given
 * phone, room, time, state and taken time. AddBooking stores a booking through Bookings::add and
 * reads back the key it was given.
 */
#include "support/bookingrows.h"

#include "support/testsupport.h"

#include <QTest>

qint64 AddBooking(const Booking& booking) {
    if (!Bookings::add(booking)) {
        // qFail records the failure against the running test, and 0 stands for the key that was
        // never made.
        QTest::qFail("fixture booking could not be stored", __FILE__, __LINE__);
        return 0;
    }
    // The key is read back as the largest 预订编号 in DinnerList right after the insert.
    return Scalar(QStringLiteral("select max(预订编号) from DinnerList")).toLongLong();
}

Booking SampleBooking(const QString& phone, const QString& room, const QString& time, const QString& state,
                      const QString& taken) {
    Booking b;
    // Only phone, room, time, state and registered vary per call; every other column is the same
    // in each sample booking.
    b.name = QStringLiteral("张伟");
    b.phone = phone;
    b.address = QStringLiteral("北京");
    b.type = QStringLiteral("经理");
    b.organisation = QStringLiteral("华信");
    b.persons = QStringLiteral("2");
    b.room = room;
    b.time = time;
    b.registered = taken;
    b.registeredBy = QStringLiteral("前台");
    b.state = state;
    return b;
}
