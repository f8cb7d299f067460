#pragma once

// The SIP stack (libre) for the few files of the switchboard source that talk to it. Its headers
// define MIN/MAX and other short macros, so they stay out of every other header.
// What the library was built with: without these its headers define bool, true and false as
// macros of their own and leave IPv6 out of their address type.
#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif
#ifndef HAVE_STDBOOL_H
#define HAVE_STDBOOL_H 1
#endif
#ifndef HAVE_INET6
#define HAVE_INET6 1
#endif
#include <re.h>
#undef MIN
#undef MAX
