// The yardsticks of the start-up benchmark: the smallest Qt widget program,
// one window of the main window's size, built with the same options as the
// program it is compared with. With --text-box the window holds one
// read-only text box: the least a window that shows text pays before it is
// mapped (the font database, the accessibility bridge).
#include <QApplication>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.resize(412, 224);
    if (QCoreApplication::arguments().contains(QStringLiteral("--text-box"))) {
        auto *box = new QLineEdit(&window);
        box->setGeometry(107, 15, 157, 21);
        box->setReadOnly(true);
    }
    window.show();
    return QApplication::exec();
}
