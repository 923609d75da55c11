#include "util/PathText.h"

#include <gtest/gtest.h>

TEST(PathText, RoundTripsEveryKindOfName)
{
    const QByteArray cases[] = {
        "",
        "plain.txt",
        "日本語のファイル.txt",
        "emoji-\xF0\x9F\x98\x80.png", // 4-byte sequence
        "latin1-\xE9t\xE9.txt",       // invalid UTF-8 bytes
        "\xFF\xFE\x80",               // nothing valid at all
        "cut-\xE3\x81",               // truncated sequence at the end
        "overlong-\xC0\xAF",          // overlong encoding of '/'
        "surrogate-\xED\xA0\x80",     // encoded surrogate
        "new\nline",
    };
    for (const QByteArray &bytes : cases) {
        const QString text = DecodeFileName(bytes);
        EXPECT_EQ(EncodeFileName(text), bytes) << bytes.toHex().constData();
    }
}

TEST(PathText, ValidUtf8DecodesNormallyAndInvalidBytesAreEscaped)
{
    EXPECT_EQ(DecodeFileName(QByteArray("日本")), QString::fromUtf8("日本"));
    EXPECT_FALSE(HasEscapedBytes(DecodeFileName(QByteArray("日本"))));
    const QString escaped = DecodeFileName(QByteArray("a\xE9"));
    ASSERT_EQ(escaped.size(), 2);
    EXPECT_EQ(escaped[1].unicode(), 0xDCE9);
    EXPECT_TRUE(HasEscapedBytes(escaped));
}
