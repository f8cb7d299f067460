#pragma once

// The sample content of a new database started with the demo option.
namespace DemoContent {

// Sample rooms, types, clients and some of today's bookings, for trying the program at once; all of
// it or nothing.
bool add();

} // namespace DemoContent
