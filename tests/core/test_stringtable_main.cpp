// Test program of the string tables: a core application object only, no graphical interface.

#include "EndWorkerThreads.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zelvo::test::EndWorkerThreads();
    return result;
}
