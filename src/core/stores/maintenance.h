#pragma once

#include "core/stores/writeresult.h"

// The two data-maintenance actions. Each runs in one transaction: it either completes or leaves
// every table as it was, and tells which.
namespace DataMaintenance {

// Empties the working data (clients, bookings, call records); the base settings stay.
WriteResult ClearWorkingData();

// Empties clients, bookings, call records, client types, rooms, the area table and the operators,
// then adds the one operator "管理员" with an empty password and all rights. Room types and the
// reminder thresholds stay.
WriteResult InitialiseSystem();

} // namespace DataMaintenance
