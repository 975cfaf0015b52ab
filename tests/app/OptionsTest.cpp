// The options page and the print designer in a run of the program: what the
// page loads and stores, when the database is saved, the connection test, the
// operator's template and what the next start makes of it.

#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "TSwitch.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// The name has two uses: joined to the program folder it is the file the designer writes, and on
// its own, without a path, it is the text expected in report.template.user.
const QString KTemplateFile = QStringLiteral("report01.fr3");

// Tests act on the widgets of Window and then look in up to three places: the widget itself,
// GetIni for the setting in the running program, and StoredSetting for what has reached the
// database file. The last two can differ, because SetIni alone does not save. A check that
// something was saved must therefore use StoredSetting.
class Options : public ProgramRun
{
protected:
    // A started program with the options page open.
    void OpenOptions()
    {
        // Tests that need settings in place before the window appears cannot use this helper. They
        // take the same steps themselves, with SeedSettings between StartUnits and ShowWindow.
        StartUnits();
        ShowWindow();
        Window->SlideTo(Window->tiOptions);
    }

    // Sliding away is what makes the page store its fields or refuse them, so tests use this as
    // their save action and look at settings and dialogs afterwards.
    void LeaveOptions() { Window->SlideTo(Window->tiTicketMenu, TTransitionDirection::Reversed); }

    // The order is host, port, user name, password. The lists of expected values and keys in the
    // first test are matched to it by position.
    QStringList ProxyFields() const
    {
        return {Window->edProxyHost->text(), Window->edProxyPort->text(), Window->edProxyUsername->text(),
                Window->edProxyPassword->text()};
    }

    // Opens the designer with AOpen and runs AEdit in it before it is closed
    // the way the operator closes it.
    void RunDesigner(const std::function<void()>& AOpen,
                     const std::function<void(ReportDesigner&)>& AEdit = {})
    {
        // The edit has to be queued before AOpen is called, because AOpen returns only after the
        // designer has closed. The zero timer fires as soon as events are processed with the
        // designer open. Queued afterwards, it would come too late to close anything.
        QTimer::singleShot(0, Window.get(), [this, AEdit] {
            auto* designer = Window->findChild<ReportDesigner*>();
            ASSERT_TRUE(designer && designer->isVisible());
            // The default AEdit is an empty std::function, and calling that would throw.
            if (AEdit)
                AEdit(*designer);
            designer->close();
        });
        AOpen();
        // The designer must be gone as a child of Window, not merely hidden. Otherwise findChild
        // in the next RunDesigner could pick up the old one.
        EXPECT_EQ(Window->findChild<ReportDesigner*>(), nullptr) << "the designer is still there";
    }

    // Looks at the template the report holds in memory, not at the file, so it shows what is in
    // use right now. The result is -1 if the template has no Memo1.
    double Memo1Left() const
    {
        const ReportObject* memo = Window->TicketBeleg->reportTemplate().findObject(QStringLiteral("Memo1"));
        return memo ? memo->rect.left() : -1;
    }

    QString TemplateFile() const { return FProgramDir.filePath(KTemplateFile); }
};

TEST_F(Options, ProxyStandardRestoresFieldsAndSettingsAndReachesTheDatabase)
{
    StartUnits();
    SeedSettings([] {
        SetIni(QStringLiteral("proxy.host"), QStringLiteral("proxy.example"));
        SetIni(QStringLiteral("proxy.port"), QStringLiteral("3128"));
        SetIni(QStringLiteral("proxy.username"), QStringLiteral("kasse"));
        // Seeded in encoded form, so the page has to decode it: the field is expected to show
        // "geheim".
        SetIni(QStringLiteral("proxy.password"), MyEncode(QStringLiteral("geheim")));
    });
    ShowWindow();
    Window->SlideTo(Window->tiOptions);
    // All four values differ from the standard ones, so the click has something to change in each
    // field.
    ASSERT_EQ(ProxyFields(), (QStringList{QStringLiteral("proxy.example"), QStringLiteral("3128"),
                                          QStringLiteral("kasse"), QStringLiteral("geheim")}));

    Window->btnProxyStandard->click();

    // The same list is compared with the fields, the settings and the file. An empty password must
    // therefore be stored as an empty text, not as the encoded form of one.
    const QStringList standard{QString(), QStringLiteral("8888"), QString(), QString()};
    EXPECT_EQ(ProxyFields(), standard);
    const QStringList keys{QStringLiteral("proxy.host"), QStringLiteral("proxy.port"),
                           QStringLiteral("proxy.username"), QStringLiteral("proxy.password")};
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        // Three of the four expected values are empty. The "unset" fallback keeps a missing
        // setting from passing as an empty one.
        EXPECT_EQ(GetIni(keys[i], QStringLiteral("unset")), standard[i]);
        // The page has not been left yet, so the click alone must have saved the database.
        EXPECT_EQ(StoredSetting(DatabaseFile(), keys[i]).value_or(QStringLiteral("unset")), standard[i]);
    }
}

TEST_F(Options, LeavingThePageSavesOnlyWhenASettingChanged)
{
    // A stored password matters here: it is encoded anew on every store.
    StartUnits();
    SeedSettings([] { SetIni(QStringLiteral("proxy.password"), MyEncode(QStringLiteral("geheim"))); });
    // Both baselines come from the file itself. The password is kept in its encoded form, which is
    // what shows later whether it was stored again.
    const auto storedPassword = StoredSetting(DatabaseFile(), QStringLiteral("proxy.password"));
    const auto storedWidth = StoredSetting(DatabaseFile(), QStringLiteral("app.width"));
    // If the file already held 1234, the checks below could not tell a save from no save.
    ASSERT_NE(storedWidth, QStringLiteral("1234"));
    ShowWindow();

    // A change no one saves: it reaches the file only if the page saves.
    Window->SlideTo(Window->tiOptions);
    SetIni(QStringLiteral("app.width"), 1234);
    LeaveOptions();
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("app.width")), storedWidth)
        << "the unchanged page saved the database";
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.password")), storedPassword);

    Window->SlideTo(Window->tiOptions);
    Window->edProxyHost->setText(QStringLiteral("10.0.0.9"));
    Window->swReportPreview->setChecked(false);
    LeaveOptions();
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.host")), QStringLiteral("10.0.0.9"));
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.preview")), QStringLiteral("0"));
    // The width set earlier by SetIni was waiting in the running program. It reaches the file now,
    // which proves that this save took place and that the earlier visit made none.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("app.width")), QStringLiteral("1234"));
    // Other settings changed and the database was saved, yet the encoded text is the same as
    // before: a password that was not touched is not encoded again.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.password")), storedPassword);
}

TEST_F(Options, ProxyFieldsASettingCannotHoldAreRefusedAndTheStoredOnesStay)
{
    StartUnits();
    SeedSettings([] {
        SetIni(QStringLiteral("proxy.host"), QStringLiteral("proxy.example"));
        SetIni(QStringLiteral("proxy.username"), QStringLiteral("kasse"));
    });
    ShowWindow();
    const QString refusal =
        QStringLiteral("Die Proxy-Einstellungen wurden nicht gespeichert: Sie dürfen weder "
                       "das Zeichen \"|\" noch einen Zeilenumbruch enthalten.");

    Window->SlideTo(Window->tiOptions);
    // This host would be acceptable on its own. It is typed so that the checks at the end can show
    // the proxy fields are refused together: proxy.host must still be proxy.example.
    Window->edProxyHost->setText(QStringLiteral("other.example"));
    Window->edProxyUsername->setText(QStringLiteral("kasse|admin"));
    LeaveOptions();
    ASSERT_EQ(Dialogs->Texts(), QStringList{refusal});
    EXPECT_EQ(Dialogs->Shown().first().Kind, TDialogKind::Warning);

    // The connection test does not run on settings other than the typed ones.
    Window->SlideTo(Window->tiOptions);
    // The line break is the second character the message names. This time the refusal comes from
    // the connection test, which has to store the fields before it connects.
    Window->edProxyUsername->setText(QStringLiteral("kasse\nadmin"));
    Window->btnTestConnection->click();
    // The list is compared as a whole, so a dialog with a connection result would fail here as
    // well.
    EXPECT_EQ(Dialogs->Texts(), (QStringList{refusal, refusal}));

    for (const auto& [key, value] : {std::pair{QStringLiteral("proxy.host"), QStringLiteral("proxy.example")},
                                     std::pair{QStringLiteral("proxy.username"), QStringLiteral("kasse")}}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(GetIni(key, QString()), value);
        EXPECT_EQ(StoredSetting(DatabaseFile(), key), value);
    }
    // The port was neither seeded nor typed, so 8888 is the program's own standard, the same value
    // btnProxyStandard puts in the field.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.port")), QStringLiteral("8888"));
}

TEST_F(Options, ProxyPasswordIsStoredEncodedAndTheConnectionReadsItBack)
{
    const QString password = QStringLiteral("Proxy-Geheimnis-4711");
    OpenOptions();
    Window->edProxyHost->setText(QStringLiteral("127.0.0.1"));
    Window->edProxyPort->setText(QStringLiteral("1"));
    Window->edProxyPassword->setText(password);
    // Typed and left by closing the program on the page.
    EndRun();

    // The file is read after EndRun, when closing has stored the page. All its bytes are searched,
    // because looking at the one setting would miss a copy elsewhere in the database.
    QFile database(DatabaseFile());
    ASSERT_TRUE(database.open(QIODevice::ReadOnly));
    const QByteArray bytes = database.readAll();
    EXPECT_FALSE(bytes.contains(password.toUtf8())) << "the proxy password is in the database in clear";
    // Plain Base64 of the password would pass the check above, so that form is ruled out too.
    EXPECT_FALSE(bytes.contains(password.toUtf8().toBase64()));
    const auto stored = StoredSetting(DatabaseFile(), QStringLiteral("proxy.password"));
    ASSERT_TRUE(stored && !stored->isEmpty());

    // A second run starts here, so the password shown and used below can only come from the
    // database.
    OpenOptions();
    EXPECT_EQ(MyDecode(*stored), password);
    EXPECT_EQ(Window->edProxyPassword->text(), password);
    TRestClient client;
    client.GetServerMethods1Client()->RestServerPrefix = QStringLiteral("app");
    const QString result = client.TryConnect();
    EXPECT_EQ(client.DSRestConnection1->ProxyPassword(), password);
    EXPECT_FALSE(result.contains(password)) << result.toStdString();
}

TEST_F(Options, ClearProxyPasswordOfAnOlderInstallationIsUsedAndStoredEncoded)
{
    const QString password = QStringLiteral("Klartext-4711");
    StartUnits();
    SeedSettings([&] {
        // A proxy no one listens on: the attempt ends at once.
        SetIni(QStringLiteral("proxy.host"), QStringLiteral("127.0.0.1"));
        SetIni(QStringLiteral("proxy.port"), QStringLiteral("1"));
        SetIni(QStringLiteral("proxy.password"), password);
    });
    // Makes sure that seeding left the text as it was. If it had been encoded on the way in, the
    // test would never meet a clear password.
    ASSERT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.password")), password);
    ShowWindow();

    TRestClient client;
    client.GetServerMethods1Client()->RestServerPrefix = QStringLiteral("app");
    const QString result = client.TryConnect();
    // The attempt is bound to fail, but because of the proxy: a clear password must not turn into
    // a decoding error.
    EXPECT_FALSE(result.contains(QStringLiteral("Decode"))) << result.toStdString();
    EXPECT_EQ(client.DSRestConnection1->ProxyPassword(), password);
    Window->SlideTo(Window->tiOptions);
    EXPECT_EQ(Window->edProxyPassword->text(), password);
    EndRun();

    // Nothing was typed in this run, so the program itself must have replaced the clear text by
    // the time it ended. The test leaves open at which step.
    const auto stored = StoredSetting(DatabaseFile(), QStringLiteral("proxy.password"));
    // Being different is not enough, since an emptied setting would be different too. Decoding it
    // back to the password below settles that.
    ASSERT_TRUE(stored && *stored != password) << "still in clear";
    // Units are started again for MyDecode: these tests call MyEncode and MyDecode only within a
    // run.
    StartUnits();
    EXPECT_EQ(MyDecode(*stored), password);
}

TEST_F(Options, ConnectionTestStoresTheTypedProxyFirstAndTellsTheResult)
{
    OpenOptions();
    // Both attempts aim at the same server, so the proxy is the only thing that separates the
    // failure from the success.
    PointAtServer(Server->Port());

    // A proxy no one listens on: the test fails, the typed values are kept.
    Window->edProxyHost->setText(QStringLiteral("127.0.0.1"));
    Window->edProxyPort->setText(QStringLiteral("1"));
    Window->edProxyPassword->setText(QStringLiteral("nicht-zeigen"));
    Window->btnTestConnection->click();
    // The page is still open, so the click stored the proxy, and the failed connection did not
    // undo that.
    EXPECT_EQ(GetIni(QStringLiteral("proxy.host"), QString()), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("proxy.port")), QStringLiteral("1"));
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown().first().Kind, TDialogKind::Error);
    // The error text names the proxy host so that the operator can spot a wrong one, while the
    // password must stay out of it.
    EXPECT_TRUE(Dialogs->Texts().first().contains(QStringLiteral("ProxyHost: 127.0.0.1")));
    EXPECT_FALSE(Dialogs->Texts().first().contains(QStringLiteral("nicht-zeigen")));

    // No proxy: straight to the reference server.
    Window->edProxyHost->clear();
    Window->edProxyPassword->clear();
    // The port field still holds 1, so an empty host has to be enough to connect without a proxy.
    Window->btnTestConnection->click();
    ASSERT_EQ(Dialogs->Shown().size(), 2);
    EXPECT_EQ(Dialogs->Shown().last().Kind, TDialogKind::Information);
    EXPECT_EQ(Dialogs->Texts().last(), QStringLiteral("Verbindung erfolgreich."));
}

TEST_F(Options, ClosingTheDesignerMakesTheSavedTemplateTheOneTheNextStartLoads)
{
    OpenOptions();
    const double standardLeft = Memo1Left();
    // Rules out the -1 of a missing Memo1 before the value becomes the base of the later
    // comparison.
    ASSERT_GT(standardLeft, 0);

    // Closed without a change, the template is still written and named.
    RunDesigner([this] { Window->btnEditTemplate->click(); });
    EXPECT_TRUE(QFile::exists(TemplateFile()));
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.template.user")), KTemplateFile);

    // Through the menu entry, with an object moved.
    LeaveOptions();
    RunDesigner([this] { DesignerMenuEntry(*Window)->click(); },
                [](ReportDesigner& ADesigner) {
                    ADesigner.selectObject(QStringLiteral("Memo1"));
                    ADesigner.moveSelected(1, 0);
                });
    EndRun();

    StartUnits();
    ShowWindow();
    // The first closing had already saved an unmoved template. Finding Memo1 one further right, at
    // 12 where the A4 template has it at 11, shows that the second closing replaced that file and
    // that this start loaded it.
    EXPECT_NEAR(Memo1Left(), standardLeft + 1, 0.01);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Options, RestoredStandardTemplateStaysAfterRestartThoughTheOperatorsFileExists)
{
    OpenOptions();
    const double standardLeft = Memo1Left();
    RunDesigner([this] { Window->btnEditTemplate->click(); },
                [](ReportDesigner& ADesigner) {
                    ADesigner.selectObject(QStringLiteral("Memo1"));
                    ADesigner.moveSelected(2, 0);
                });
    // The edited template is in use as soon as the designer closes, without a restart.
    ASSERT_NEAR(Memo1Left(), standardLeft + 2, 0.01);

    Window->btnTemplateStandard->click();
    EXPECT_NEAR(Memo1Left(), standardLeft, 0.01);
    // The setting has to be present and empty: a missing one would not equal an empty QString
    // here.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.template.user")), QString());
    EndRun();

    // Restoring leaves the operator's file in place. The next start must go by the emptied setting
    // and not load the file merely because it is there.
    ASSERT_TRUE(QFile::exists(TemplateFile()));
    StartUnits();
    ShowWindow();
    EXPECT_NEAR(Memo1Left(), standardLeft, 0.01);
}

TEST_F(Options, TheRollTemplateAndTheQrPatternChosenOnThePageSurviveARestart)
{
    const QString portal = QStringLiteral("http://login.example/?code=");
    OpenOptions();
    EXPECT_TRUE(Window->btnTemplateA4->isChecked());
    EXPECT_EQ(Window->edQrText->text(), QString());

    // The choice is in use at once: the designer edits the roll template.
    Window->btnTemplateRoll->click();
    EXPECT_TRUE(Window->TicketBeleg->reportTemplate().page.roll);
    Window->edQrText->setText(portal);
    RunDesigner([this] { Window->btnEditTemplate->click(); },
                [](ReportDesigner& ADesigner) {
                    EXPECT_EQ(ADesigner.editedTemplate()->page.width, 80);
                    // A new QR code shows what the setting says.
                    ADesigner.selectBand(QStringLiteral("MasterData1"));
                    ADesigner.addObject(ReportObject::Kind::QrCode);
                    // The new object refers to the setting by name instead of holding a copy of
                    // the pattern typed above.
                    EXPECT_EQ(ADesigner.selected()->text, QStringLiteral("[QRText]"));
                    // The object was needed only for this check. Closing writes the template even
                    // if nothing changed, so it would otherwise end up in the saved file.
                    ADesigner.deleteSelected();
                });
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.template.user")), KTemplateFile);
    LeaveOptions();
    // Two settings work together: report.template.user names the edited file, and this one keeps
    // the built-in template that a restore falls back to, as the second run shows.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.template.builtin")),
              QStringLiteral("rollfr3"));
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.qr.text")), portal);
    EndRun();

    StartUnits();
    ShowWindow();
    EXPECT_TRUE(Window->TicketBeleg->reportTemplate().page.roll);
    Window->SlideTo(Window->tiOptions);
    EXPECT_TRUE(Window->btnTemplateRoll->isChecked());
    EXPECT_FALSE(Window->btnTemplateA4->isChecked());
    EXPECT_EQ(Window->edQrText->text(), portal);

    // "Standard wiederherstellen" returns to the chosen built-in template, not to A4.
    Window->btnTemplateStandard->click();
    EXPECT_TRUE(Window->TicketBeleg->reportTemplate().page.roll);
    EXPECT_EQ(GetIni(QStringLiteral("report.template.user"), QStringLiteral("unset")), QString());

    // Back to A4: the standard template, and nothing changes when the page is left as it is.
    Window->btnTemplateA4->click();
    EXPECT_FALSE(Window->TicketBeleg->reportTemplate().page.roll);
    // 11 is the left edge of Memo1 in the A4 template, so this checks the loaded content as well
    // as the roll flag.
    EXPECT_NEAR(Memo1Left(), 11, 0.01);
    LeaveOptions();
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.template.builtin")),
              QStringLiteral("standardfr3"));
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Options, AQrPatternThatMakesNoCodeIsRefusedAndTheStoredOneStays)
{
    // Each reason is the middle of the message, between a fixed beginning and the full stop. In
    // the last case the network name is filled in and only <key> is left: one remaining
    // placeholder is enough for a refusal, although the message speaks of both.
    const struct
    {
        const char* what;
        QString pattern;
        QString reason;
    } cases[] = {
        {"a bar", QStringLiteral("http://a|b/"),
         QStringLiteral("er darf weder das Zeichen \"|\" noch einen Zeilenumbruch enthalten")},
        {"an unknown field", QStringLiteral("http://login.example/?code=[Code]"),
         QStringLiteral("der Ausdruck [Code] ist unbekannt")},
        {"too long", QStringLiteral("http://login.example/?code=") + QString(3000, u'x'),
         QStringLiteral("der Inhalt des QR-Codes ist zu lang (3033 Zeichen)")},
        {"the Wi-Fi preset as it comes", QStringLiteral("WIFI:S:Camping;T:WPA;P:<key>;;"),
         QStringLiteral("ersetzen Sie <name> und <key> durch den Namen und den Schlüssel des WLANs")},
    };
    // A valid pattern with two known fields, so the refusal of [Code] below is about that name and
    // not about brackets as such.
    const QString stored = QStringLiteral("http://login.example/?code=[Ticketcode]&min=[Dauer]");
    OpenOptions();
    Window->edQrText->setText(stored);
    LeaveOptions();
    ASSERT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.qr.text")), stored);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Dialogs pile up over the cases. Only those after this count belong to the current one,
        // and exactly one is expected.
        const qsizetype shownBefore = Dialogs->Texts().size();
        Window->SlideTo(Window->tiOptions);
        Window->edQrText->setText(c.pattern);
        LeaveOptions();
        EXPECT_EQ(Dialogs->Texts().mid(shownBefore),
                  QStringList{QStringLiteral("Der Inhalt des QR-Codes wurde nicht gespeichert: ") + c.reason +
                              u'.'});
        EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.qr.text")), stored);
        // The field is read without opening the page again: the refusal itself has put the stored
        // pattern back in place of the typed one.
        EXPECT_EQ(Window->edQrText->text(), stored);
    }
}

TEST_F(Options, ThePresetsFillTheQrPatternWithTheOperatorsOwnPartSelected)
{
    OpenOptions();
    // The table holds pointers to buttons of this run's window, so it can be filled only after
    // OpenOptions.
    const struct
    {
        QPushButton* button;
        QString caption;
        QString pattern;
        QString selected;
        QString typed;
        QString stored;
    } cases[] = {
        {Window->btnQrWifi, QStringLiteral("WLAN-Zugang"), QStringLiteral("WIFI:S:<name>;T:WPA;P:<key>;;"),
         QStringLiteral("<name>"), QStringLiteral("Camping am See"),
         QStringLiteral("WIFI:S:Camping am See;T:WPA;P:<key>;;")},
        {Window->btnQrPortal, QStringLiteral("Anmeldeseite mit Code"),
         QStringLiteral("https://portal.example/login?code=[Ticketcode]"),
         QStringLiteral("portal.example/login"), QStringLiteral("wlan.camping.example/"),
         QStringLiteral("https://wlan.camping.example/?code=[Ticketcode]")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(c.button->text(), c.caption);
        EXPECT_EQ(c.button->accessibleName(), c.caption);
        c.button->click();
        EXPECT_EQ(Window->edQrText->text(), c.pattern);
        EXPECT_EQ(Window->edQrText->selectedText(), c.selected);
        // QLineEdit::insert replaces the selection, just as typing does. In the portal case
        // "portal.example/login" gives way to "wlan.camping.example/", and "?code=[Ticketcode]"
        // stays behind it.
        Window->edQrText->insert(c.typed);
        EXPECT_EQ(Window->edQrText->text(), c.stored);
    }
    LeaveOptions();
    // Only the last pattern is stored. The Wi-Fi one from the first case still contained <key>,
    // but the portal preset replaced it before the page was left, so no refusal appears.
    EXPECT_EQ(StoredSetting(DatabaseFile(), QStringLiteral("report.qr.text")), cases[1].stored);
    EXPECT_TRUE(Dialogs->Texts().isEmpty()) << Dialogs->Texts().join(u'\n').toStdString();
}

TEST_F(Options, TemplateThatCannotBeSavedIsReportedAndLeavesTheSettingAlone)
{
    // A folder where the file should go: no save can replace it.
    ASSERT_TRUE(QDir(FProgramDir.path()).mkdir(KTemplateFile));
    OpenOptions();

    RunDesigner([this] { Window->btnEditTemplate->click(); });

    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown().first().Kind, TDialogKind::Error);
    // Only the beginning is compared, because the reason that follows it is not fixed by this
    // test.
    EXPECT_TRUE(
        Dialogs->Texts().first().startsWith(QStringLiteral("Druckvorlage kann nicht gespeichert werden: ")))
        << Dialogs->Texts().first().toStdString();
    // The empty value, as opposed to "unset", shows that the setting exists and still names no
    // file of the operator's.
    EXPECT_EQ(GetIni(QStringLiteral("report.template.user"), QStringLiteral("unset")), QString());
}

TEST_F(Options, TheDesignerKeepsThePreviousTemplateWhenTheEditedOneCannotPrintATicket)
{
    // Every text goes into the object frxDBDataset1_id. The first two fail as expressions, and the
    // message names the object. The third is plain text without any expression, refused because
    // the ticket code would no longer be shown.
    const struct
    {
        const char* what;
        QString text; // the ticket code memo's new text
        QString reason;
    } cases[] = {
        {"unknown field", QStringLiteral("[TicketDaten.\"Code\"]"),
         QStringLiteral("die Datenquelle „TicketDaten“ hat kein Feld „Code“ (Objekt „frxDBDataset1_id“)")},
        {"broken expression", QStringLiteral("[TicketDaten.]"),
         QStringLiteral("der Ausdruck [TicketDaten.] ist unbekannt (Objekt „frxDBDataset1_id“)")},
        {"no code", QStringLiteral("Ticket"), QStringLiteral("sie zeigt den Ticketcode nicht")},
    };
    OpenOptions();
    // A template of the operator's that prints: the one to keep.
    RunDesigner([this] { Window->btnEditTemplate->click(); },
                [](ReportDesigner& ADesigner) {
                    // The move sets the kept template apart from the standard one: with Memo1 at
                    // 14 instead of 11, a fall back to the standard would be noticed.
                    ADesigner.selectObject(QStringLiteral("Memo1"));
                    ADesigner.moveSelected(3, 0);
                });
    // ASSERT macros cannot be used in a lambda that returns a value, so a file that does not open
    // gives an empty array, which the check below catches.
    const QByteArray stored = [this] {
        QFile file(TemplateFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stored.isEmpty());
    // This is a copy, so it still holds the state before the refused edits even if a later closing
    // changes the report's own template.
    const ReportTemplate kept = Window->TicketBeleg->reportTemplate();

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const qsizetype shownBefore = Dialogs->Texts().size();
        RunDesigner([this] { Window->btnEditTemplate->click(); },
                    [&c](ReportDesigner& ADesigner) {
                        ADesigner.selectObject(QStringLiteral("frxDBDataset1_id"));
                        ADesigner.setSelectedText(c.text);
                    });
        EXPECT_EQ(Dialogs->Texts().mid(shownBefore),
                  QStringList{QStringLiteral("Die Druckvorlage wird nicht gespeichert: ") + c.reason +
                              QStringLiteral(". Die bisherige Druckvorlage bleibt in Gebrauch.")});
        // The refused text must not stay in use in memory either, so the running report is checked
        // first and the file after it.
        EXPECT_EQ(Window->TicketBeleg->reportTemplate().findObject(QStringLiteral("frxDBDataset1_id"))->text,
                  kept.findObject(QStringLiteral("frxDBDataset1_id"))->text);
        EXPECT_NEAR(Memo1Left(), kept.findObject(QStringLiteral("Memo1"))->rect.left(), 0.01);
        QFile file(TemplateFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The bytes must be identical: a rewrite of the file would count as a failure even if it
        // meant the same template.
        EXPECT_EQ(file.readAll(), stored);
    }
}

} // namespace
