#pragma once

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

// A broken invariant ends the run with the condition and its line, so libFuzzer keeps the input
// as a crash.
#define FUZZ_CHECK(cond)                                                                                               \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: broken invariant: %s\n", __FILE__, __LINE__, #cond);                          \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

// The fuzzer's bytes without a copy, so a read past the input's end meets AddressSanitizer.
inline QByteArray FuzzBytes(const unsigned char* data, size_t size) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}
