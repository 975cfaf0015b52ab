/*
 * Checks how an update offer is chosen and how the update frame presents it, without installing
 * anything. The choice, the version word and the gauge arithmetic are plain functions, tested on
 * tables of inputs and expected results. The frame tests first store settings and a session reply
 * with offers, then call TfraUpdate::Check, which answers a frame for an offer to be taken and
 * null otherwise. What happened is then read from the frame, the stored settings, the recorded
 * dialogs and both logs. Settings and offers must be in place before Check, because it decides
 * from them.
 */
#include "TArcGauge.h"
#include "UpdateFrameSupport.h"

#include <QPushButton>
#include <QTimer>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// Has to stay above V1, V2 and V2Other: these are built through Url() during static
// initialisation, which runs from top to bottom within a file. Moved below them, KBase would be
// read before it is constructed.
const QString KBase = QStringLiteral("https://updates.example/zelvo/");
QString Url(const QString& AName)
{
    return KBase + AName;
}

// One row of the choice table: the addresses that go in and the three results expected back. The
// rows are filled by position, so a new field belongs at the end with a default, as with running;
// otherwise every existing row shifts.
struct ChoiceCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // The remembered address, then the offers in order of precedence: for this serial uid, for the
    // group, for everyone. An empty string means there is no such offer.
    QString last, own, group, all;
    QString candidate;
    // An address to remember although nothing is installed. It is filled in the rows where the
    // offer has the version already in place under another address.
    QString storeAsLast;
    // The whole log text, compared exactly; empty where the check has nothing to report.
    QString log;
    // The running release's version word; empty for a development build.
    QString running = {};
};

class ChooseUpdateTest : public ::testing::TestWithParam<ChoiceCase>
{
};

TEST_P(ChooseUpdateTest, FollowsTheOfferRules)
{
    const ChoiceCase& c = GetParam();
    // The running version is an argument, so one test binary can play both a development build and
    // a release.
    const TUpdateChoice choice = ChooseUpdate(c.last, c.own, c.group, c.all, c.running);
    EXPECT_EQ(choice.Candidate, c.candidate);
    EXPECT_EQ(choice.StoreAsLast, c.storeAsLast);
    EXPECT_EQ(choice.LogText, c.log);
}

// The names use both separators, underscore and hyphen. V1 is older than V2, while V2Other has
// V2's version word 2026121501 under a different address, which makes it the same version but not
// the same offer.
const QString V1 = Url(QStringLiteral("zelvo_2026110101_linux.zip"));
const QString V2 = Url(QStringLiteral("zelvo-2026121501-linux.zip"));
const QString V2Other = Url(QStringLiteral("zelvo_2026121501_hotfix.zip"));

// Rows without a running version weigh the offer against last; rows with one weigh it against the
// running version. With last at 2026110101, running at 2026121501 and an offer of 2026120101, the
// offer beats last but is older than the program, so it is refused. An own offer equal to last
// apart from case is passed over, and the offer for everyone gets its turn. Version words of nine
// and ten characters are not ranked: the update goes ahead and the log notes the invalid format.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseUpdateTest,
    ::testing::Values(
        ChoiceCase{"EmptyLastInstallsAnything", "", "", "", V2, V2, "",
                   "UpdateCheck:DownloadAll;Invalid version format;VersionFrom=;VersionTo=2026121501;"
                   "Updating..."},
        ChoiceCase{"OwnOfferWinsWithNewerVersion", V1, V2, V2Other, V2Other, V2, "",
                   "UpdateCheck:DownloadSerialUid;Download=" + V2 +
                       ";VersionFrom=2026110101;VersionTo=2026121501;Updating..."},
        ChoiceCase{"GroupOfferWhenNoOwn", V1, "", V2, "", V2, "",
                   "UpdateCheck:DownloadSuffix;Download=" + V2 +
                       ";VersionFrom=2026110101;VersionTo=2026121501;Updating..."},
        ChoiceCase{"OwnEqualToLastIgnoringCaseTakesAll", V1, V1.toUpper(), "", V2, V2, "",
                   "UpdateCheck:DownloadAll;Download=" + V2 +
                       ";VersionFrom=2026110101;VersionTo=2026121501;Updating..."},
        ChoiceCase{"SameVersionOtherAddressBecomesLast", V2, "", "", V2Other, "", V2Other,
                   "UpdateCheck:DownloadAll;Same version;Version=2026121501;Discarding update;"
                   "\"download.last\" renamed"},
        ChoiceCase{"NewerInstalledDiscards", V2, V1, "", "", "", "",
                   "UpdateCheck:DownloadSerialUid;Newer version already installed;VersionFrom=2026121501;"
                   "VersionTo=2026110101;Discarding update"},
        ChoiceCase{"NineAndTenCharactersGoAhead", Url(QStringLiteral("zelvo_202612150_x.zip")), "", "", V1,
                   V1, "",
                   "UpdateCheck:DownloadAll;Invalid version format;VersionFrom=202612150;"
                   "VersionTo=2026110101;Updating..."},
        ChoiceCase{"NothingDiffersNothingLogged", V2, V2, "", V2.toUpper(), "", "", ""},
        // A release build weighs the offer against itself, whatever the database holds.
        ChoiceCase{"ReleaseWithEmptyLastRefusesAnOlderOffer", "", "", "", V1, "", "",
                   "UpdateCheck:DownloadAll;Newer version already installed;VersionFrom=2026121501;"
                   "VersionTo=2026110101;Discarding update",
                   QStringLiteral("2026121501")},
        ChoiceCase{"ReleaseWithOlderLastRefusesAnOfferOlderThanItself", V1, "", "",
                   Url(QStringLiteral("zelvo-2026120101.zip")), "", "",
                   "UpdateCheck:DownloadAll;Newer version already installed;VersionFrom=2026121501;"
                   "VersionTo=2026120101;Discarding update",
                   QStringLiteral("2026121501")},
        ChoiceCase{"ReleaseTakesItsOwnVersionAsLast", "", "", "", V2, "", V2,
                   "UpdateCheck:DownloadAll;Same version;Version=2026121501;Discarding update;"
                   "\"download.last\" renamed",
                   QStringLiteral("2026121501")},
        ChoiceCase{"ReleaseInstallsANewerOffer", "", "", "", V2, V2, "",
                   "UpdateCheck:DownloadAll;Download=" + V2 +
                       ";VersionFrom=2026110101;VersionTo=2026121501;Updating...",
                   QStringLiteral("2026110101")},
        ChoiceCase{"NoOffers", V2, "", "", "", "", "", ""}),
    [](const ::testing::TestParamInfo<ChoiceCase>& AInfo) { return std::string(AInfo.param.name); });

TEST(UpdateVersionWord, SecondWordOfTheFileNameWithoutExtension)
{
    // The folder a-b_c holds both separators itself. Splitting the whole address would give "b" as
    // second word, so only the part after the last slash may count.
    EXPECT_EQ(UpdateVersionWord(QStringLiteral("http://h/a-b_c/zelvo_2026121501.zip")),
              QStringLiteral("2026121501"));
    EXPECT_EQ(UpdateVersionWord(QStringLiteral("http://h/zelvo-2026121501-linux.tar.zip")),
              QStringLiteral("2026121501"));
    // Without a separator there is no second word, and the extension must not be taken for one.
    // The answer is then empty, as it is for an empty address.
    EXPECT_EQ(UpdateVersionWord(QStringLiteral("http://h/zelvo.zip")), QString());
    EXPECT_EQ(UpdateVersionWord(QString()), QString());
}

// Exact halves go to the even neighbour: 1 of 8 is 12.5 and gives 12, 3 of 8 is 37.5 and gives 38,
// 1 of 200 is 0.5 and gives 0. More bytes than expected are not capped, so 31457280 of 26214400
// gives 120.
TEST(DownloadGauge, PercentRoundsHalvesToEven)
{
    struct
    {
        // 64 bits wide, because the last row's 4000000000 bytes do not fit a signed 32-bit number.
        qint64 received, expected;
        int percent;
    } cases[] = {{0, 1000, 0},
                 {1, 8, 12},
                 {3, 8, 38},
                 {5, 8, 62},
                 {7, 8, 88},
                 {1, 3, 33},
                 {2, 3, 67},
                 {1000, 1000, 100},
                 {1, 200, 0},
                 {3, 200, 2},
                 {31457280, 26214400, 120},
                 {4'000'000'000LL, 4'000'000'000LL, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(DownloadPercent(c.received, c.expected), c.percent) << c.received << "/" << c.expected;
}

TEST(DownloadGauge, SizeWithoutLengthAndPacing)
{
    // A length of 0 or -1 counts as unknown and is replaced by 26214400 bytes, so the percentage
    // has a divisor above zero.
    EXPECT_EQ(ExpectedDownloadSize(0), 26214400);
    EXPECT_EQ(ExpectedDownloadSize(-1), 26214400);
    EXPECT_EQ(ExpectedDownloadSize(1234), 1234);
    // The two values sit on either side of the limit: 5000000 itself already belongs to the larger
    // sizes with the shorter pause.
    EXPECT_EQ(DownloadPacingMs(4999999), 33);
    EXPECT_EQ(DownloadPacingMs(5000000), 8);
}

class UpdateFrameRun : public UnitsRun
{
protected:
    QString Serial() const { return GetIni(QStringLiteral("app.serial.uid"), QString()); }
    // Searches below Owner, where Check puts its frame; null means that no frame was made.
    TfraUpdate* Frame() const { return Owner->findChild<TfraUpdate*>(); }
};

TEST_F(UpdateFrameRun, OffersFromTheSessionReplyAreReadByTheirKeys)
{
    // The serial uid must be stored before Check, since the key of the own offer ends in it.
    SetIni(QStringLiteral("app.serial.uid"), QStringLiteral("4f1c2d3e-aaaa-bbbb-cccc-0123456789ab"));
    const QString own = Url(QStringLiteral("zelvo_2026121503_own.zip"));
    const QString group = Url(QStringLiteral("zelvo_2026121502_group.zip"));
    SetOffers({QStringLiteral("session=abc"), QStringLiteral("update.force=0"),
               QStringLiteral("update.confirm=0"), QStringLiteral("update.download.Linux.b=") + group});
    TfraUpdate* frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->DownloadUrl, group);

    // Both offers are present now, and the own one has to win over the group's.
    SetOffers({QStringLiteral("update.download.4f1c2d3e-aaaa-bbbb-cccc-0123456789ab=") + own,
               QStringLiteral("update.download.Linux.b=") + group});
    frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->DownloadUrl, own);
    // Two checks have run, but only the second chose by serial uid, hence one message.
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("LogI|UpdateCheck:DownloadSerialUid;")).size(), 1);
}

TEST_F(UpdateFrameRun, AskingFrameSlidesInWithItsDesignTexts)
{
    const QString offer = Url(QStringLiteral("zelvo_2026121501.zip"));
    SetOffers({QStringLiteral("update.download.Linux.all=") + offer});
    TfraUpdate* frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    EXPECT_FALSE(frame->DownloadForce);
    EXPECT_EQ(frame->lbCheckServer->text(), QStringLiteral("Es ist ein Update verfügbar"));
    EXPECT_FALSE(frame->lbConfirmation->isHidden());
    EXPECT_FALSE(frame->btnJaOk->isHidden());
    EXPECT_FALSE(frame->btnNein->isHidden());
    EXPECT_EQ(frame->lbJaOk->text(), QStringLiteral("Ja"));
    EXPECT_TRUE(frame->labAction->isHidden());
    EXPECT_EQ(frame->Gauge->displayText(), QStringLiteral("0,000 MB"));
    // Read before any waiting: the slide needs the event loop, so the frame is still at its start
    // position here.
    EXPECT_GT(frame->y(), 0) << "starts below the owner";
    EXPECT_TRUE(WaitFor([&] { return frame->geometry() == Owner->rect(); }, 2000))
        << "fills the owner after the slide";

    // Nothing was installed through an update yet, so last is empty and VersionFrom stays blank.
    // That does not hold the offer back.
    const QString logLine = QStringLiteral("UpdateCheck:DownloadAll;Invalid version format;VersionFrom=;"
                                           "VersionTo=2026121501;Updating...");
    // The same text goes two ways: as a message behind "LogI|" and as a line behind " I " in the
    // local log.
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("LogI|")), QStringList{QStringLiteral("LogI|") + logLine});
    EXPECT_TRUE(stLog->GetText().contains(QStringLiteral(" I ") + logLine));
}

TEST_F(UpdateFrameRun, NeinSlidesAwayAndTheSameOfferComesBack)
{
    const QString offer = Url(QStringLiteral("zelvo_2026121501.zip"));
    SetOffers({QStringLiteral("update.download.Linux.all=") + offer});
    TfraUpdate* frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    QTest::mouseClick(frame->btnNein, Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return frame->isHidden(); }, 2000));
    // Refusing leaves last empty. That is why the next check finds the offer as new as before and
    // asks again.
    EXPECT_EQ(GetIni(QStringLiteral("app.update.download.last"), QString()), QString());
    EXPECT_TRUE(TfraUpdate::Check(Owner.get()));
}

TEST_F(UpdateFrameRun, SameVersionIsRememberedAndNotOfferedAgain)
{
    // Same version word, different address: nothing to install, but the address is still new to
    // the program.
    SetIni(QStringLiteral("app.update.download.last"), Url(QStringLiteral("zelvo_2026121501_a.zip")));
    const QString offer = Url(QStringLiteral("zelvo_2026121501_b.zip"));
    SetOffers({QStringLiteral("update.download.Linux.all=") + offer});
    EXPECT_FALSE(TfraUpdate::Check(Owner.get()));
    // Storing the new address is what quiets the second check below: offer and last are then
    // equal, so it logs nothing.
    EXPECT_EQ(GetIni(QStringLiteral("app.update.download.last"), QString()), offer);
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("LogI|")).size(), 1);

    EXPECT_FALSE(TfraUpdate::Check(Owner.get()));
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("LogI|")).size(), 1) << "nothing differs any more";
    EXPECT_FALSE(Frame());
}

TEST_F(UpdateFrameRun, NewerInstalledLeavesLastAndLogsAtEveryCheck)
{
    const QString last = Url(QStringLiteral("zelvo_2026121501.zip"));
    SetIni(QStringLiteral("app.update.download.last"), last);
    SetOffers({QStringLiteral("update.download.Linux.all=") + Url(QStringLiteral("zelvo_2026110101.zip"))});
    EXPECT_FALSE(TfraUpdate::Check(Owner.get()));
    EXPECT_FALSE(TfraUpdate::Check(Owner.get()));
    // Unlike the same version, an older offer is not stored as last. It therefore differs at each
    // check and is logged each time, twice here.
    EXPECT_EQ(GetIni(QStringLiteral("app.update.download.last"), QString()), last);
    EXPECT_EQ(MessagesStartingWith(QStringLiteral("LogI|UpdateCheck:DownloadAll;Newer version")).size(), 2);
}

TEST_F(UpdateFrameRun, ForcedWithConfirmWaitsForOk)
{
    SetOffers({QStringLiteral("update.force=1"), QStringLiteral("update.confirm=1"),
               QStringLiteral("update.download.Linux.all=") + Url(QStringLiteral("zelvo_2026121501.zip"))});
    TfraUpdate* frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->DownloadForce && frame->DownloadConfirm);
    EXPECT_EQ(frame->lbCheckServer->text(), QStringLiteral("Ein Update ist verfügbar und wird installiert."));
    EXPECT_TRUE(frame->lbConfirmation->isHidden());
    EXPECT_EQ(frame->lbJaOk->text(), QStringLiteral("Ok"));
    EXPECT_FALSE(frame->btnJaOk->isHidden());
    EXPECT_TRUE(frame->btnNein->isHidden());
    // Gives the event loop time to run, so that a download started without waiting for Ok would
    // show in labAction.
    QTest::qWait(300);
    EXPECT_TRUE(frame->labAction->isHidden()) << "nothing starts before Ok";
    EXPECT_TRUE(frame->btnJaOk->hasFocus());
}

TEST_F(UpdateFrameRun, ForcedWithoutConfirmStartsAtOnceWithoutButtons)
{
    // A port nobody listens on: the download fails quickly and the frame goes.
    SetOffers({QStringLiteral("update.force=1"), QStringLiteral("update.confirm=0"),
               QStringLiteral("update.download.Linux.all=http://127.0.0.1:9/zelvo_2026121501.zip")});
    TfraUpdate* frame = TfraUpdate::Check(Owner.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->lbCheckServer->text(), QStringLiteral("Ein Update ist verfügbar und wird installiert."));
    EXPECT_TRUE(frame->btnJaOk->isHidden());
    EXPECT_TRUE(frame->btnNein->isHidden());
    // The failure arrives through the event loop, so the button states above are read first and
    // the dialog is waited for here.
    EXPECT_TRUE(WaitFor([&] { return !Dialogs->Texts().isEmpty(); }, 10000));
    EXPECT_TRUE(Dialogs->Texts().first().startsWith(
        QStringLiteral("Das Update konnte nicht heruntergeladen werden.")));
    EXPECT_TRUE(stLog->GetText().contains(QStringLiteral("DownloadFile:Url=http://127.0.0.1:9/")));
    EXPECT_TRUE(WaitFor([&] { return frame->isHidden(); }, 2000));
    EXPECT_FALSE(QFile::exists(MovedFile()));
}

TEST_F(UpdateFrameRun, ActionDotsCycleOneTwoThree)
{
    TfraUpdate frame(Owner.get());
    // Stopped so that the direct calls to Timer1Timer below are what moves the dots.
    frame.Timer1->stop();
    // The dots run one, two, three and back to one, whatever text stands before them. A text
    // without dots goes straight to two.
    const struct
    {
        QString from, to;
    } steps[] = {{QStringLiteral("Download..."), QStringLiteral("Download.")},
                 {QStringLiteral("Download."), QStringLiteral("Download..")},
                 {QStringLiteral("Download.."), QStringLiteral("Download...")},
                 {QStringLiteral("Warte auf Download..."), QStringLiteral("Warte auf Download.")},
                 {QStringLiteral("Entpacken"), QStringLiteral("Entpacken..")}};
    for (const auto& step : steps) {
        frame.labAction->setText(step.from);
        frame.Timer1Timer();
        EXPECT_EQ(frame.labAction->text(), step.to) << step.from.toStdString();
    }
    EXPECT_EQ(frame.Timer1->interval(), 500);
}

TEST_F(UpdateFrameRun, ProgressEventsDriveTheGauge)
{
    TfraUpdate frame(Owner.get());
    // Work may be reported before the size is known; the gauge then stays at 0 instead of dividing
    // by nothing.
    frame.IdHTTP1Work(5000);
    EXPECT_EQ(frame.Gauge->value(), 0) << "no expected size before the download begins";

    // A length of 0 is replaced by the assumed 26214400 bytes for the gauge, while the log keeps
    // the 0 that was reported.
    frame.IdHTTP1WorkBegin(0);
    EXPECT_EQ(frame.BytesToTransfer, 26214400);
    EXPECT_EQ(frame.labAction->text(), QStringLiteral("Download..."));
    EXPECT_TRUE(stLog->GetText().contains(QStringLiteral("HttpWorkBegin:AWorkCountMax=0")));

    // A second begin replaces the expected size: 10000 of 20000 bytes is 50 percent, where the
    // assumed size would have given 0.
    frame.IdHTTP1WorkBegin(20000);
    frame.IdHTTP1Work(10000);
    EXPECT_EQ(frame.Gauge->value(), 50);
    EXPECT_EQ(frame.Gauge->displayText(), QStringLiteral("0,000 MB")) << "10000 bytes keep the first text";
    // One byte more passes the step at which the text is renewed. The value stays at 50, because
    // 50.005 rounds down, so gauge and text move independently.
    frame.IdHTTP1Work(10001);
    EXPECT_EQ(frame.Gauge->value(), 50);
    EXPECT_EQ(frame.Gauge->displayText(), QStringLiteral("0,010 MB"));
}

} // namespace
