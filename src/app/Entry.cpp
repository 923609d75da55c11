#include "app/Entry.h"

#include "app/BaseFolder.h"
#include "app/MainFrm.h"
#include "app/QuitSignals.h"

#include <QApplication>

int BrellinMain(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Brellin"));
    QStringList args = QApplication::arguments();
    args.removeFirst();
    TMainForm window(BaseFolder(), args);
    InstallQuitHandlers(&window);
    window.show();
    return app.exec();
}
