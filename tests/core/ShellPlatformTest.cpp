/*
 * Checks what logging produces: the formatting of LogFmx, the mirroring of log lines to the Qt
 * message log, and the block of start-up information. DebugLogCapture replaces the process-wide Qt
 * message handler while it lives and collects the messages of one category in a static list. The
 * start-up tests read the program's own log through LogLines instead, and the first of them relies
 * on the block written when the units were initialised, before any test ran.
 */
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "ShellTestSupport.h"

#include <QDir>
#include <QMutex>
#include <gtest/gtest.h>

using namespace zelvo;

namespace {

// Catches what reaches the Qt message log under the program's category.
class DebugLogCapture
{
public:
    DebugLogCapture()
    {
        // The list is static and outlives each capture, so it is emptied here; otherwise a test
        // would see the messages of the one before.
        Messages().clear();
        FPrevious = qInstallMessageHandler(&DebugLogCapture::Handler);
    }
    // Captures have to end in reverse order of creation, since each puts back the handler it
    // found.
    ~DebugLogCapture() { qInstallMessageHandler(FPrevious); }

    static QStringList& Messages()
    {
        // Qt takes a plain function pointer as handler, which cannot carry an object, so the list
        // is reachable without one.
        static QStringList messages;
        return messages;
    }

private:
    static void Handler(QtMsgType, const QMessageLogContext& AContext, const QString& AMessage)
    {
        // Messages of other categories are dropped, not passed on to the previous handler.
        if (qstrcmp(AContext.category, "zelvo") == 0)
            Messages().append(AMessage);
    }

    QtMessageHandler FPrevious;
};

TEST(LogFmxTest, FormatIsFilledOnlyWhenItsDirectivesMatchTheValues)
{
    struct Case
    {
        QString Format;
        QVariantList Values;
        QString Sent;
    };
    // With a matching list the directives are filled: %-4s pads "ab" on the right to four places,
    // %3d pads 7 on the left to three. With no values, or with two %s for a single value, the text
    // must arrive untouched.
    const QList<Case> cases = {
        {QStringLiteral("Rabatt 100% sicher"), {}, QStringLiteral("Rabatt 100% sicher")},
        {QStringLiteral("plain text"), {}, QStringLiteral("plain text")},
        {QStringLiteral("%d von %d"), {1, 2}, QStringLiteral("1 von 2")},
        {QStringLiteral("[%-4s|%3d]"), {QStringLiteral("ab"), 7}, QStringLiteral("[ab  |  7]")},
        {QStringLiteral("%.2f EUR"), {2.5}, QStringLiteral("2.50 EUR")},
        {QStringLiteral("50% of %s"), {QStringLiteral("x")}, QStringLiteral("50% of %s")},
        {QStringLiteral("%s and %s"), {QStringLiteral("x")}, QStringLiteral("%s and %s")},
    };
    DebugLogCapture capture;
    for (const Case& c : cases)
        LogFmx(c.Format, c.Values);
    ASSERT_EQ(DebugLogCapture::Messages().size(), cases.size());
    for (int i = 0; i < cases.size(); ++i)
        EXPECT_EQ(DebugLogCapture::Messages().at(i), cases[i].Sent) << cases[i].Format.toStdString();
}

TEST(LogFmxTest, MirroredLogLineReachesTheDebugLogUnchanged)
{
    DebugLogCapture capture;
    // The mirror switch is global, so it is on for this one call only. The percent sign in the
    // text shows that a finished line is not read as a format again.
    GLogFmx = true;
    LogI(QStringLiteral("Upload 100% done"));
    GLogFmx = false;
    ASSERT_EQ(DebugLogCapture::Messages().size(), 1);
    EXPECT_TRUE(DebugLogCapture::Messages().at(0).endsWith(QStringLiteral(" I Upload 100% done")));
}

// The line after the block's opening line at AStart that begins with APrefix.
QString BlockLine(const QStringList& ALines, int AStart, const QString& APrefix)
{
    for (int i = AStart; i < ALines.size(); ++i) {
        // Drops the first two space-separated fields, so a line ending in " I LocalIP:x" gives
        // "LocalIP:x" when one field stands before the I.
        const QString message = ALines.at(i).section(QLatin1Char(' '), 2);
        if (message.startsWith(APrefix))
            return message;
    }
    // An empty string means no line matched, which fails each comparison made with it.
    return {};
}

TEST(StartUpInfoTest, UnitStartWritesTheBlockInItsOrder)
{
    const QStringList lines = LogLines();
    const QString opening = QStringLiteral(".>").repeated(24);
    // The expression has to match the whole line, hence the leading wildcard for the part before
    // the level. The opening is escaped because its dots would otherwise match any character.
    const int start =
        int(lines.indexOf(QRegularExpression(QStringLiteral(".* I ") + QRegularExpression::escape(opening))));
    ASSERT_GE(start, 0);
    const QStringList expectedOrder = {
        QStringLiteral("StartUp:"),    QStringLiteral("LocalIP:"),    QStringLiteral("ConfigInfo:"),
        QStringLiteral("DeviceInfo:"), QStringLiteral("ScreenInfo:"), QStringLiteral("LocalInfo:Language="),
        QStringLiteral("AppLogFile:"), QStringLiteral("SysLogFile:"),
    };
    // The eight lines must follow the opening without a gap, at start + 1 to start + 8; the
    // closing line is then at start + 9.
    for (int i = 0; i < expectedOrder.size(); ++i) {
        EXPECT_TRUE(lines.at(start + 1 + i).section(QLatin1Char(' '), 2).startsWith(expectedOrder[i]))
            << lines.at(start + 1 + i).toStdString();
    }
    EXPECT_EQ(lines.at(start + 1 + int(expectedOrder.size())).section(QLatin1Char(' '), 2),
              QStringLiteral(". . . . . . . . . . . . . . . . . . . . . . . ."));

    EXPECT_TRUE(BlockLine(lines, start, QStringLiteral("ConfigInfo:"))
                    .endsWith(QStringLiteral("; Debug; Tablet=No")));
    EXPECT_EQ(BlockLine(lines, start, QStringLiteral("DeviceInfo:")),
              QStringLiteral("DeviceInfo:") + GetDeviceInfo());
    // The scale may have a decimal comma, as in "Scale=1,5", but not a decimal point.
    EXPECT_TRUE(
        BlockLine(lines, start, QStringLiteral("ScreenInfo:"))
            .contains(QRegularExpression(QStringLiteral("^ScreenInfo:Scale=\\d+(,\\d+)?; Size=\\d+/\\d+; "
                                                        "Orientation=[0-3]$"))));
    EXPECT_EQ(BlockLine(lines, start, QStringLiteral("LocalInfo:")), QStringLiteral("LocalInfo:Language=de"));
    EXPECT_EQ(BlockLine(lines, start, QStringLiteral("SysLogFile:")),
              QStringLiteral("SysLogFile:") + GetDocFileName(QStringLiteral("stlogfile.txt")));
    // The units start before single-file logging is on: a dated file beside the program.
    EXPECT_TRUE(BlockLine(lines, start, QStringLiteral("AppLogFile:"))
                    .contains(QRegularExpression(QStringLiteral("/log/[^/]+_\\d{8}\\.log$"))));
}

TEST(StartUpInfoTest, SuffixStandsOnItsOwnLineBeforeTheLogFiles)
{
    // Counting first separates the new block from the one written at start-up.
    const int first = LogLines().size();
    AppendStartUpInfo(QStringLiteral("Restart after update"));
    const QStringList lines = LogLines().mid(first);
    // Opening line, eight information lines, suffix and closing line make 11. The opening is index
    // 0 and the six lines from StartUp to LocalInfo are 1 to 6, which puts the suffix at 7.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_TRUE(lines.at(7).endsWith(QStringLiteral(" I Restart after update")));
    EXPECT_TRUE(lines.at(8).section(QLatin1Char(' '), 2).startsWith(QStringLiteral("AppLogFile:")));
}

} // namespace
