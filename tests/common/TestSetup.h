#pragma once

// What the test command sets up for the tests that need a desktop: an X
// server with a window manager and a tray host, and the tools that act on it
// (xdotool). Run by hand without them, such a test is skipped; under the test
// command, which says that it provides them, their absence is a broken
// set-up and fails the test, rather than passing quietly as skipped ones.

#include <QtGlobal>

inline bool TestCommandProvidesX()
{
    return qEnvironmentVariableIntValue("JOTTERLY_TEST_REQUIRE_X") != 0;
}

// In a test function (or initTestCase, init): skips it, or fails it under
// the test command, when what it needs is not there.
#define JOTTERLY_REQUIRE_X_SETUP(available, what)                                      \
    do {                                                                               \
        if (!(available)) {                                                            \
            if (TestCommandProvidesX())                                                \
                QFAIL("needs " what ", which the test command provides: it is missing"); \
            QSKIP("needs " what " (run through scripts/test.sh)");                     \
        }                                                                              \
    } while (false)
