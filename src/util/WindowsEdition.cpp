/*
 * Builds a Windows system description only from recorded answers of the version calls, without
 * touching the system. GetWindowsOSDescription first zeroes every input whose availability flag is
 * false. It then picks a family by platformId and, for NT, a release by major and minor version.
 * The three helpers turn product-info codes and suite-mask bits into edition names for Vista/7,
 * Server 2008 and Server 2003. A non-empty trimmed service pack is appended in brackets last.
 */
#include "util/WindowsEdition.h"

namespace {

// Maps the product-info code of a workstation Vista or 7 to its edition. Codes 4 and 6 both give
// Business. Any unlisted code gives an empty text, so the description then ends right after the
// release name.
QString WorkstationProductName(quint32 type)
{
    switch (type) {
    case 1: return QStringLiteral("Ultimate");
    case 2: return QStringLiteral("Home Basic");
    case 3: return QStringLiteral("Home Premium");
    case 4:
    case 6: return QStringLiteral("Business");
    case 5: return QStringLiteral("Home Basic N");
    case 11: return QStringLiteral("Starter Edition");
    case 16: return QStringLiteral("Business N");
    default: return QString();
    }
}

// The server counterpart, used for Server 2008 and 2008 R2. Unlisted codes, including the
// workstation ones, give an empty text.
QString ServerProductName(quint32 type)
{
    switch (type) {
    case 7: return QStringLiteral("Standard Edition");
    case 8: return QStringLiteral("Datacenter Edition");
    case 9: return QStringLiteral("Small Business Server");
    case 10: return QStringLiteral("Enterprise Edition");
    case 12: return QStringLiteral("Datacenter Edition(Core)");
    case 13: return QStringLiteral("Standard Edition(Core)");
    case 14: return QStringLiteral("Enterprise Edition(Core)");
    case 15: return QStringLiteral("Enterprise Edition for Itanium-based Systems");
    case 17: return QStringLiteral("Web Server Edition");
    case 18: return QStringLiteral("Cluster Server Edition");
    case 19: return QStringLiteral("Home Server Edition");
    case 20: return QStringLiteral("Storage Server Express Edition");
    case 21: return QStringLiteral("Storage Server Standard Edition");
    case 22: return QStringLiteral("Storage Server Workgroup Edition");
    case 23: return QStringLiteral("Storage Server Enterprise Edition");
    case 24: return QStringLiteral("for Small Business Edition");
    case 25: return QStringLiteral("Small Business Server Premium Edition");
    default: return QString();
    }
}

// Datacenter is tested before enterprise, so a suite mask with both bits, e.g. 0x82, reads as
// Datacenter. Architecture 6 or 9 picks the Itanium or x64 wording. For any other architecture the
// web bit 0x400 is consulted only after both, so 0x402 gives Enterprise Edition.
QString Server2003Edition(int architecture, quint32 suite)
{
    const bool datacenter = suite & 0x80;
    const bool enterprise = suite & 0x02;
    if (architecture == 6) {
        if (datacenter) return QStringLiteral("Datacenter Edition for Itanium-based Systems");
        if (enterprise) return QStringLiteral("Enterprise Edition for Itanium-based Systems");
        return QStringLiteral("Standard Edition for Itanium-based Systems");
    }
    if (architecture == 9) {
        if (datacenter) return QStringLiteral("Datacenter x64 Edition");
        if (enterprise) return QStringLiteral("Enterprise x64 Edition");
        return QStringLiteral("Standard x64 Edition");
    }
    if (datacenter) return QStringLiteral("Datacenter Edition");
    if (enterprise) return QStringLiteral("Enterprise Edition");
    if (suite & 0x400) return QStringLiteral("Web Edition");
    return QStringLiteral("Standard Edition");
}

} // namespace

QString GetWindowsOSDescription(const TOSVersionInputs &in)
{
    // Without the basic record there is no platform or version to go on, so the whole description
    // is empty rather than a bare prefix.
    if (!in.basicAvailable) return QString();
    // What the missing calls would have told is simply unknown.
    const int productType = in.extendedAvailable ? in.productType : 0;
    const quint32 suite = in.extendedAvailable ? in.suiteMask : 0;
    // An unavailable call counts as zero. Product type 0 is neither workstation nor server class,
    // and architecture 0 adds no suffix.
    const int arch = in.nativeSystemInfoAvailable ? in.processorArchitecture : 0;
    const quint32 productInfo = in.productInfoAvailable ? in.productInfoType : 0;
    const bool workstation = productType == 1;
    // Trimmed once, so a blank service pack text adds no bracket at the end and the NT 4 test
    // below sees only its content.
    const QString servicePack = in.servicePack.trimmed();

    QString text = QStringLiteral("Windows");
    switch (in.platformId) {
    case 0: text += QStringLiteral("%1.%2(Win32s)").arg(in.major).arg(in.minor); break;
    case 1: {
        // The build is compared on its low 16 bits only, so high bits in the input never change
        // the suffix. For example, minor 0 with build 1213 gives "Windows95 OSR2.1".
        const quint32 build = in.build & 0xFFFFu;
        if (in.minor == 0) {
            text += QStringLiteral("95");
            if (build == 1111) text += QStringLiteral(" OSR2");
            else if (build == 1212 || build == 1213) text += QStringLiteral(" OSR2.1");
            else if (build >= 1214 && build <= 9999) text += QStringLiteral(" OSR2.5");
        } else if (in.minor == 10) {
            text += QStringLiteral("98");
            if (build >= 2222 && build <= 9999) text += QStringLiteral(" Second Edition");
        } else if (in.minor == 90) {
            text += QStringLiteral("Me");
        }
        break;
    }
    case 2: {
        const bool serverClass = productType == 2 || productType == 3;
        // Used only by the Vista/7 and Server 2008 branches. Server 2003 puts its architecture
        // into the edition text instead.
        auto archSuffix = [&] {
            return arch == 6 ? QStringLiteral("(IA64)") : arch == 9 ? QStringLiteral("(x64)") : QString();
        };
        // Branch order matters. A 5.2 workstation without architecture 9 matches neither 5.2
        // branch and falls through to the generic NT text, and so does a 5.2 system with product
        // type 0.
        if (in.major == 5 && in.minor == 0) {
            text += QStringLiteral("2000 ") + (workstation ? QStringLiteral("Professional") : QStringLiteral("Server"));
        } else if (in.major == 5 && in.minor == 1) {
            // Suite bit 0x200 selects Home Edition. Any 5.1 product that is not a workstation,
            // including an unknown product type, is described as Server 2003.
            if (workstation)
                text += QStringLiteral("XP ")
                        + ((suite & 0x200) ? QStringLiteral("Home Edition") : QStringLiteral("Professional"));
            else text += QStringLiteral("Server 2003");
        } else if (in.major == 5 && in.minor == 2 && workstation && arch == 9) {
            text += QStringLiteral("XP Professional x64 Edition");
        } else if (in.major == 5 && in.minor == 2 && serverClass) {
            text += QStringLiteral("Server 2003 ");
            if (in.isR2) text += QStringLiteral("R2 ");
            text += Server2003Edition(arch, suite);
        } else if (in.major == 6 && (in.minor == 0 || in.minor == 1)) {
            if (workstation) {
                // For example, minor 1, workstation, product info 3 and architecture 9 give
                // "Windows 7 Home Premium(x64)".
                text += in.minor == 0 ? QStringLiteral(" Vista ") : QStringLiteral(" 7 ");
                text += WorkstationProductName(productInfo);
            } else {
                // This side takes every product that is not a workstation, so an unknown product
                // type is reported here too.
                text += in.minor == 0 ? QStringLiteral("Server 2008 ") : QStringLiteral("Server 2008 R2 ");
                text += ServerProductName(productInfo);
            }
            text += archSuffix();
        } else {
            // Every other NT version gets its numbers, e.g. 10.0 workstation gives "WindowsNT10.0
            // WorkStation". For 4.0 the role word is added only when the service pack text
            // contains a 6; below 4 it is never added.
            text += QStringLiteral("NT%1.%2 ").arg(in.major).arg(in.minor);
            if (in.major > 4 || (in.major == 4 && servicePack.contains(u'6')))
                text += workstation ? QStringLiteral("WorkStation") : QStringLiteral("Server");
        }
        break;
    }
    // An unknown platform id keeps the bare "Windows" prefix, still followed by any service pack.
    default: break;
    }
    // For example, " Service Pack 3 " becomes " [Service Pack 3]" after trimming.
    if (!servicePack.isEmpty()) text += QStringLiteral(" [%1]").arg(servicePack);
    return text;
}
