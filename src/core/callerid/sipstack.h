#pragma once

// The SIP stack (libre) for the few files of the switchboard source that talk to it. Its headers
// define MIN/MAX and other short macros, so they stay out of every other header.
#ifndef HAVE_INTTYPES_H
#define HAVE_INTTYPES_H 1
#endif
#include <re.h>
#undef MIN
#undef MAX
