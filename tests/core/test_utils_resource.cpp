/*
 * Checks how text resources are read and decoded, what the local address lookup may return, and
 * how start parameters are matched. The resource tests read the entry "utilsansi" in two ways, as
 * a plain stream and as text with uniform line ends, so one expectation explains the other. The
 * parameter test uses a fixture of its own because it replaces the program location that the
 * lookup reads.
 */
#include "Exceptions.h"
#include "OrvelUtils.h"
#include "test_utils_support.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace zelvo;
using zelvo::testing::TempProgramTest;

namespace {

TEST(UtilsResources, StreamOverAResource)
{
    std::unique_ptr<QIODevice> s = LoadFromResourceByName(QStringLiteral("utilsansi"));
    ASSERT_TRUE(s);
    EXPECT_EQ(StreamToString(s.get()), QStringLiteral("Preis 5 \u20ac\nzweite Zeile\rdritte"));
    // StreamToString reads from the start whatever was read before.
    EXPECT_EQ(StreamToString(s.get()).left(5), QStringLiteral("Preis"));
    EXPECT_FALSE(LoadFromResourceByName(QStringLiteral("nosuchresource")));
    EXPECT_EQ(StreamToString(nullptr), QString());
}

TEST(UtilsResources, TextWithCrLfAfterEveryLine)
{
    // The stream test shows this entry with a line feed, a bare carriage return and no end after
    // "dritte"; here all three lines end in CR LF.
    EXPECT_EQ(LoadTextFromResourceByName(QStringLiteral("utilsansi")),
              QStringLiteral("Preis 5 \u20ac\r\nzweite Zeile\r\ndritte\r\n"));
    // The byte-order mark selects UTF-8 and is not part of the text.
    EXPECT_EQ(LoadTextFromResourceByName(QStringLiteral("utilsbom")),
              QStringLiteral("Gr\u00fc\u00dfe\r\n\r\nEnde\r\n"));
    EXPECT_THROW(LoadTextFromResourceByName(QStringLiteral("nosuchresource")), EResNotFound);
}

TEST(UtilsResources, EmptyNameIsAProgrammingError)
{
    // A name is trimmed before the check, so a single blank counts as empty.
    EXPECT_THROW(LoadFromResourceByName(QStringLiteral(" ")), EAssertionFailed);
    EXPECT_THROW(LoadTextFromResourceByName(QStringLiteral("null")), EAssertionFailed);
}

TEST(UtilsNetwork, LocalIPIsEmptyOrIPv4)
{
    const QString ip = GetLocalIP();
    if (ip.isEmpty())
        return;
    const QStringList parts = ip.split(u'.');
    ASSERT_EQ(parts.size(), 4) << qPrintable(ip);
    for (const QString& part : parts) {
        bool ok = false;
        // Comparing with the number's own text refuses forms that toInt accepts, such as "007",
        // which would come back as "7".
        EXPECT_TRUE(part.toInt(&ok) <= 255 && ok && part == QString::number(part.toInt())) << qPrintable(ip);
    }
}

class UtilsParams : public TempProgramTest
{
};

TEST_F(UtilsParams, ParamStrContainsComparesTrimmedIgnoringCase)
{
    // The blanks and capitals are in the stored parameter, while the lookups below use the plain
    // lower-case word.
    SetProgramLocation(
        {Path(QStringLiteral("bin/zelvo")), DocsDir(), QStringList{QStringLiteral(" LOCALHOST ")}});
    EXPECT_TRUE(ParamStrContains(QStringLiteral("localhost")));
    EXPECT_FALSE(ParamStrContains(QStringLiteral("local")));
    // The program entry itself is no parameter.
    SetProgramLocation({Path(QStringLiteral("bin/localhost")), DocsDir(), QStringList()});
    EXPECT_FALSE(ParamStrContains(QStringLiteral("localhost")));
}

} // namespace
