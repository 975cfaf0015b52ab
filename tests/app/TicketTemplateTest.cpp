// What the roll ticket promises under its QR code follows what the code holds: a phone that
// scans a web address or a Wi-Fi join code gets connected, one that scans the bare code gets text.

#include "TicketTemplate.h"

#include "PreparedReport.h"
#include "Report.h"
#include "UserDataSet.h"

#include <gtest/gtest.h>

using namespace zelvo;

namespace {

const ReportObject* Prepared(const PreparedPage& APage, const QString& AName)
{
    for (const ReportObject& object : APage.objects)
        if (object.name == AName)
            return &object;
    return nullptr;
}

} // namespace

TEST(RollTicket, TheCaptionUnderTheQrCodeFollowsItsContent)
{
    const QString connect = QStringLiteral("Zum Verbinden scannen");
    const struct
    {
        QString pattern;
        QString content;
        QString caption;
    } cases[] = {
        {QString(), QStringLiteral("2E3456"), QStringLiteral("Ticketcode")},
        {QStringLiteral("Code [Ticketcode]"), QStringLiteral("Code 2E3456"), QStringLiteral("Ticketcode")},
        {QStringLiteral("https://portal.example/login?code=[Ticketcode]"),
         QStringLiteral("https://portal.example/login?code=2E3456"), connect},
        {QStringLiteral("HTTP://login.example/?code="), QStringLiteral("HTTP://login.example/?code=2E3456"),
         connect},
        // Complete as it is: no code appended after its closing ";;".
        {QStringLiteral("WIFI:S:Camping am See;T:WPA;P:geheim;;"),
         QStringLiteral("WIFI:S:Camping am See;T:WPA;P:geheim;;"), connect},
    };
    UserDataSet tickets(QStringLiteral("TicketDaten"), TicketFields());
    tickets.setRecordCount(1);
    tickets.setValueCallback([](const QString& AField, int) -> QVariant {
        return AField == u"Ticketcode" ? QStringLiteral("2E3456") : QStringLiteral("1");
    });
    Report report;
    report.loadFromResource(QStringLiteral("rollfr3"));
    report.addDataSet(&tickets);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern.toStdString());
        EXPECT_EQ(TicketQrPatternFault(c.pattern), QString());
        report.setVariables(TicketVariables(QStringLiteral("Camping am See"), c.pattern));
        report.prepare();
        ASSERT_EQ(report.preparedReport()->pages.size(), 1u);
        const PreparedPage& page = report.preparedReport()->pages[0];
        const ReportObject* qr = Prepared(page, QStringLiteral("QrCode1"));
        const ReportObject* caption = Prepared(page, QStringLiteral("Memo5"));
        ASSERT_TRUE(qr && caption);
        EXPECT_EQ(qr->text, c.content);
        EXPECT_EQ(caption->text, c.caption);
    }
    report.removeDataSet(&tickets);
}
