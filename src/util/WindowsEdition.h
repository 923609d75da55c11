#pragma once
// The edition table of the Windows system description, kept as a pure
// function of the version calls' answers (GetOSDescription in uSub.h gives
// the running Linux system's).

#include <QString>
#include <QtGlobal>

// Inputs of the Windows system description, as the version calls give them.
struct TOSVersionInputs
{
    bool basicAvailable = true; // the basic version record could be read
    quint32 major = 0;
    quint32 minor = 0;
    quint32 build = 0;
    int platformId = 2;            // 0 Win32s, 1 Windows 9x, 2 NT
    QString servicePack;           // e.g. "Service Pack 3"
    bool extendedAvailable = true; // extended record: product type and suite mask
    int productType = 1;           // 1 workstation, 2 domain controller, 3 server
    quint32 suiteMask = 0;         // 0x02 enterprise, 0x80 datacenter, 0x200 personal, 0x400 web
    bool nativeSystemInfoAvailable = true;
    int processorArchitecture = 0; // 0 x86, 6 Itanium, 9 x64
    bool productInfoAvailable = true;
    quint32 productInfoType = 0;
    bool isR2 = false; // Server 2003 R2
};
// The Windows description ("Windows 7 Home Premium(x64) [Service Pack 1]");
// empty when the basic record is not available. Pure.
QString GetWindowsOSDescription(const TOSVersionInputs &in);
