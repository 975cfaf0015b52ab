// Test programs whose tests each start and end the program's units (a run of the
// program) inside one application object: login, activation, ticket work and the
// update frame.

#include "EndWorkerThreads.h"
#include "ProgramUnits.h"
#include "TApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    zelvo::TApplication app(argc, argv);
    // Tests close windows; that must not end the application.
    app.setQuitOnLastWindowClosed(false);
    zelvo::RegisterProgramUnits();
    const int result = RUN_ALL_TESTS();
    // The pools' threads end here, as at the program's close: a thread still parked when the
    // process exits ends after OpenSSL's exit handler has freed its per-thread state, and frees it
    // a second time (a double free the sanitizer run met once at the exit of the update tests).
    zelvo::test::EndWorkerThreads();
    return result;
}
