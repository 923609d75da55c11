#include "app/StartWarmUp.h"

#include <QIcon>

#include <dlfcn.h>
#include <system_error>
#include <thread>

namespace {

std::thread g_fonts;
std::thread g_icons;
bool g_iconsBegun = false;

} // namespace

void BeginFontWarmUp()
{
    if (g_fonts.joinable()) return;
    // The library is loaded with Qt's own; the program does not link it.
    using TFcInit = int (*)();
    const auto init = reinterpret_cast<TFcInit>(::dlsym(RTLD_DEFAULT, "FcInit"));
    if (!init) return;
    try {
        g_fonts = std::thread([init] { init(); });
    } catch (const std::system_error &) {
        // No thread: Qt reads the configuration itself when it needs it.
    }
}

void BeginIconWarmUp()
{
    if (g_iconsBegun) return;
    SetIconThemeFallback();
    g_iconsBegun = true;
    try {
        // Any name loads the theme and its parents; this one is on the
        // toolbar.
        g_icons = std::thread([] { QIcon::fromTheme(QStringLiteral("go-previous")); });
    } catch (const std::system_error &) {}
}

bool IconWarmUpBegun()
{
    return g_iconsBegun;
}

void WaitWarmUp()
{
    if (g_fonts.joinable()) g_fonts.join();
    if (g_icons.joinable()) g_icons.join();
}

void SetIconThemeFallback()
{
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}
