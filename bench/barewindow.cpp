// The yardstick of the start-up benchmark: the smallest Qt widget program,
// one window of the main window's size, built with the same options as the
// program it is compared with.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(412, 224);
    window.show();
    return QApplication::exec();
}
