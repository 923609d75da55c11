// Parsers of outside bytes: the option file reader and the item ID list
// array of drags and the clipboard. Each is timed beside the floor of the
// same run (splitting the text into lines; copying the block), at two
// sizes ten times apart, so a reader that is not linear shows at once.
//
//   bench_parsers [sections]
//
// Output: "name: value" lines.

#include "BenchCommon.h"
#include "shell/ItemID.h"
#include "shell/ShellDragData.h"
#include "util/IniFile.h"
#include "util/TextFile.h"

#include <QCoreApplication>
#include <QtEndian>

#include <cstdio>
#include <cstdlib>

namespace {

QString IniText(int sections)
{
    QString text;
    for (int i = 0; i < sections; ++i) text += QStringLiteral("[Section%1]\r\nKey=%1\r\nOther=x\r\n").arg(i);
    return text;
}

QByteArray U32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}

// A parent and `items` one-element lists, each in its own place; with
// `hostile` every offset points into one long list instead.
QByteArray IdListArray(int items, bool hostile)
{
    PItemIDList e = MakeFsItemID(ikFile, TFsData(), QByteArray("name.txt"));
    const QByteArray element = ItemIDToBytes(e).chopped(2);
    FreeItemID(e);
    const QByteArray terminator(2, '\0');
    QByteArray out = U32(quint32(items));
    const quint32 first = 4u * quint32(items + 2);
    out += U32(first);
    for (int i = 0; i < items; ++i) out += U32(first + 2u + quint32(i) * quint32(element.size() + (hostile ? 0 : 2)));
    out += terminator; // the parent: the desktop
    for (int i = 0; i < items; ++i) out += hostile ? element : element + terminator;
    if (hostile) out += terminator;
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int sections = argc > 1 ? std::atoi(argv[1]) : 100000;
    for (int n : {sections / 10, sections}) {
        const QString text = IniText(n);
        const double split = BestOf(3, [&] { (void)SplitLines(text).size(); });
        const double parse = BestOf(3, [&] {
            TMemIniFile ini;
            ini.SetText(text);
        });
        std::printf("ini_split_lines_%d_sections_ms: %.1f\n", n, split);
        std::printf("ini_parse_%d_sections_ms: %.1f\n", n, parse);
    }
    for (int n : {sections / 10, sections}) {
        for (bool hostile : {false, true}) {
            const QByteArray block = IdListArray(n, hostile);
            const double copy = BestOf(3, [&] { QByteArray c(block.constData(), block.size()); });
            bool ok = false;
            const double parse = BestOf(3, [&] {
                PItemIDList parent = nullptr;
                QList<PItemIDList> items;
                ok = ParseShellIDListArray(block, &parent, &items);
                FreeItemID(parent);
                for (PItemIDList &item : items) FreeItemID(item);
            });
            const char *kind = hostile ? "overlapping" : "separate";
            std::printf("idlist_array_%s_%d_items_bytes: %lld\n", kind, n, (long long)block.size());
            std::printf("idlist_array_%s_%d_items_copy_ms: %.2f\n", kind, n, copy);
            std::printf("idlist_array_%s_%d_items_parse_ms: %.2f (%s)\n", kind, n, parse, ok ? "accepted" : "refused");
        }
    }
    return 0;
}
