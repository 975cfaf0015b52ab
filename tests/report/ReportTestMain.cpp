#include "EndWorkerThreads.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // No test may reach a real printer: point the print system at a server that does not exist.
    qputenv("CUPS_SERVER", "/nonexistent/zelvo-test-cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zelvo::test::EndWorkerThreads();
    return result;
}
