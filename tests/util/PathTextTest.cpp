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

// A file URL from outside names its entry plainly: malformed escapes and
// "." or ".." elements (escaped or not) are refused, not decoded to a
// byte or to another folder.
TEST(PathText, FileUrlsWithMalformedEscapesOrDotElementsAreRefused)
{
    const struct
    {
        const char *url, *path;
    } cases[] = {
        {"file:///a/b%20c", "/a/b c"},
        {"file:///a/%E9t%C3%A9", "/a/\xE9t\xC3\xA9"},
        {"file:///a/..b/c.", "/a/..b/c."},
        {"file:///a/%zz", ""},
        {"file:///a/b%", ""},
        {"file:///a/b%4", ""},
        {"file:///a/b/..", ""},
        {"file:///a/b/.", ""},
        {"file:///a/../b", ""},
        {"file:///a/%2e%2e", ""},
        {"file:///a/%2E/b", ""},
        {"file:///a/b%00", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(LocalPathOfFileUrl(c.url), QByteArray(c.path)) << c.url;
    EXPECT_TRUE(HasDotElements("/a/./b"));
    EXPECT_FALSE(HasDotElements("/a/.b/"));
}
