#include <QApplication>
#include <gtest/gtest.h>

// Dialogs, tasks and the message loop of the connection tests want the program's application object.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
