// The start-up baseline: a plain Qt Widgets window of the program's size, and
// nothing else.

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Zelvo"));
    window.resize(977, 1051);
    window.show();
    return app.exec();
}
