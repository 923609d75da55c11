#include "app/Entry.h"

#include <QApplication>
#include <QMainWindow>

int BrellinMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brellin"));
    window.resize(800, 600);
    window.show();
    return app.exec();
}
