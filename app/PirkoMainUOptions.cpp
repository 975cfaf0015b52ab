// The options page (proxy, print template, preview switch) and the print
// designer with its hand-over of the operator's template.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "OrvelClasses.h"
#include "OrvelDBUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXControls.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"
#include "PirkoMainU.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "TMultiView.h"
#include "TSwitch.h"
#include "TicketTemplate.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>

namespace zelvo {

// The designer window's own close handler, run after CloseDesigner has stored
// the template.
ReportDesigner::CloseHandler DefaultCloseEvent;

namespace {

// The template as it was when the designer opened: it stays in use when the
// edited one cannot print tickets.
ReportTemplate GTemplateBeforeDesigner;

const QString KProxy = QStringLiteral("Proxy");
const QString KTemplate = QStringLiteral("Template");
const QString KProxyHost = QStringLiteral("proxy.host");
const QString KProxyPort = QStringLiteral("proxy.port");
const QString KProxyUsername = QStringLiteral("proxy.username");
const QString KProxyPassword = QStringLiteral("proxy.password");
const QString KTemplateUser = QStringLiteral("report.template.user");
const QString KTemplateBuiltIn = QStringLiteral("report.template.builtin");
const QString KQrText = QStringLiteral("report.qr.text");
const QString KReportPreview = QStringLiteral("report.preview");
const QString KUserTemplateFile = QStringLiteral("report01.fr3");

bool InSection(const QString& AName, const QString& ASection)
{
    return AName.isEmpty() || SameText(AName, ASection);
}

QString SettingsText()
{
    return stIni->GetText();
}

QString StoredProxyPassword()
{
    return GetIniSecret(KProxyPassword);
}

void StoreProxyPassword(const QString& APassword)
{
    // Every encoding differs: an unchanged password keeps its stored form, so
    // leaving the page unchanged leaves the settings unchanged.
    if (!APassword.isEmpty() && !GetIni(KProxyPassword, QString()).isEmpty() &&
        StoredProxyPassword() == APassword)
        return;
    SetIniSecret(KProxyPassword, APassword);
}

// Typed proxy fields that a setting cannot hold are refused as a whole, with a warning; the
// stored proxy settings then stay. The password is stored encoded and so takes any character.
bool RefuseUnstorableProxy(const TfrmMain& AWindow)
{
    if (IsStorableIniValue(AWindow.edProxyHost->text()) && IsStorableIniValue(AWindow.edProxyPort->text()) &&
        IsStorableIniValue(AWindow.edProxyUsername->text()))
        return false;
    Warning(QStringLiteral("Die Proxy-Einstellungen wurden nicht gespeichert: Sie dürfen weder das Zeichen "
                           "\"|\" noch einen Zeilenumbruch enthalten."));
    return true;
}

QString UserTemplateFileName()
{
    return AddPathDelim(GLocalDatabase.Path) + KUserTemplateFile;
}

// Writes a setting only when its value changes: a row added for a value read
// as its default would count as a change and save the database.
void SetIniChanged(const QString& AKey, const QString& AValue)
{
    if (GetIni(AKey, QString()) != AValue)
        SetIni(AKey, AValue);
}

} // namespace

void TfrmMain::CreateOptionsWork()
{
    connect(btnProxyStandard, &QPushButton::clicked, this, &TfrmMain::btnProxyStandardClick);
    connect(btnTemplateStandard, &QPushButton::clicked, this, &TfrmMain::btnTemplateStandardClick);
    connect(SpeedButton13, &QPushButton::clicked, this, &TfrmMain::btnTemplateStandardClick);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfrmMain::btnTestConnectionClick);
    connect(btnEditTemplate, &QPushButton::clicked, this, &TfrmMain::btnEditTemplateClick);
    connect(ListBoxItem2, &QPushButton::clicked, this, &TfrmMain::ListBoxItem2Click);
    // A new choice is in use at once, so "Bearbeiten" edits the chosen template.
    for (QPushButton* choice : {btnTemplateA4, btnTemplateRoll})
        connect(choice, &QPushButton::toggled, this, [this](bool AChecked) {
            if (AChecked)
                SetOptions(KTemplate, false);
        });
}

QString TfrmMain::CheckedBuiltInTemplate() const
{
    return GetTagString(btnTemplateRoll->isChecked() ? btnTemplateRoll : btnTemplateA4);
}

void TfrmMain::StoreTemplateOptions()
{
    const QString chosen = CheckedBuiltInTemplate();
    if (chosen != ChosenBuiltInTemplate()) {
        // The chosen built-in template replaces whatever was in use; an
        // operator's file stays on disk, no longer named.
        SetIni(KTemplateBuiltIn, chosen);
        SetIni(KTemplateUser, QString());
        try {
            TicketBeleg->loadFromResource(chosen);
        } catch (const std::exception& e) {
            LogAndError(QStringLiteral("Druckvorlage kann nicht geladen werden: ") + ExceptionMessage(e));
        }
        LogI(QStringLiteral("Options:The print template is now the built-in ") + chosen);
    }
    const QString pattern = edQrText->text().trimmed();
    if (const QString fault = TicketQrPatternFault(pattern); !fault.isEmpty()) {
        LogE(QStringLiteral("Options:The QR code pattern is not stored: ") + fault);
        Warning(QStringLiteral("Der Inhalt des QR-Codes wurde nicht gespeichert: %1.").arg(fault));
        edQrText->setText(GetIni(KQrText, QString()));
        return;
    }
    SetIniChanged(KQrText, pattern);
}

void TfrmMain::GetOptions(const QString& AName)
{
    // The window on its own, without the data module, has no settings.
    if (!Dm)
        return;
    if (InSection(AName, KProxy)) {
        edProxyHost->setText(GetIni(KProxyHost, QString()));
        edProxyPort->setText(GetIni(KProxyPort, QString()));
        edProxyUsername->setText(GetIni(KProxyUsername, QString()));
        edProxyPassword->setText(StoredProxyPassword());
    }
    if (InSection(AName, KTemplate)) {
        const QSignalBlocker a4(btnTemplateA4);
        const QSignalBlocker roll(btnTemplateRoll);
        (ChosenBuiltInTemplate() == GetTagString(btnTemplateRoll) ? btnTemplateRoll : btnTemplateA4)
            ->setChecked(true);
        edQrText->setText(GetIni(KQrText, QString()));
    }
    if (AName.isEmpty())
        swReportPreview->setChecked(GetIniBool(KReportPreview));
}

void TfrmMain::SetOptions(const QString& AName, bool ADefault)
{
    if (!Dm)
        return;
    const QString before = SettingsText();

    if (InSection(AName, KProxy) && (ADefault || !RefuseUnstorableProxy(*this))) {
        SetIni(KProxyHost, ADefault ? QString() : edProxyHost->text());
        SetIni(KProxyPort, ADefault ? QStringLiteral("8888") : edProxyPort->text());
        SetIni(KProxyUsername, ADefault ? QString() : edProxyUsername->text());
        StoreProxyPassword(ADefault ? QString() : edProxyPassword->text());
    }
    if (InSection(AName, KTemplate) && !ADefault)
        StoreTemplateOptions();
    if (InSection(AName, KTemplate) && ADefault) {
        SetIni(KTemplateUser, QString());
        try {
            TicketBeleg->loadFromResource(ChosenBuiltInTemplate());
        } catch (const std::exception& e) {
            LogAndError(QStringLiteral("Formular kann nicht zurückgesetzt werden:") + ExceptionMessage(e));
        }
    }
    if (AName.isEmpty())
        SetIni(KReportPreview, swReportPreview->isChecked());

    if (SettingsText() != before)
        Dm->SaveData(true);
}

void TfrmMain::btnProxyStandardClick()
{
    SetOptions(KProxy, true);
    GetOptions(KProxy);
}

void TfrmMain::btnTemplateStandardClick()
{
    SetOptions(KTemplate, true);
}

void TfrmMain::btnTestConnectionClick()
{
    // The test uses what is stored, so the typed values go first; it never runs on others.
    if (RefuseUnstorableProxy(*this))
        return;
    SetOptions(KProxy, false);
    QString result;
    if (AppRestClient) {
        result = AppRestClient->TryConnect();
    } else {
        // Before the first login there is no connection yet; a passing one
        // tries the same settings.
        TRestClient probe;
        probe.GetServerMethods1Client()->RestServerPrefix = QStringLiteral("app");
        result = probe.TryConnect();
    }
    if (SameText(result, QStringLiteral("ok")))
        Info(QStringLiteral("Verbindung erfolgreich."));
    else
        Error(result);
}

void TfrmMain::btnEditTemplateClick()
{
    MultiView1->hideMaster();
    // The window may go while the designer runs its own event loop.
    QPointer<ReportDesigner> designer = new ReportDesigner(this);
    designer->setDefaultQrText(QStringLiteral("[QRText]"));
    connect(
        designer, &ReportDesigner::shown, this, [this, designer] { frxDesigner1Show(designer); },
        Qt::SingleShotConnection);
    designer->designReport(TicketBeleg);
    delete designer;
}

void TfrmMain::ListBoxItem2Click()
{
    btnEditTemplateClick();
}

void TfrmMain::frxDesigner1Show(QWidget* Sender)
{
    auto* designer = qobject_cast<ReportDesigner*>(Sender);
    if (!designer)
        return;
    DefaultCloseEvent = designer->closeHandler();
    GTemplateBeforeDesigner = TicketBeleg->reportTemplate();
    designer->setCloseHandler([this, designer] { return CloseDesigner(designer); });
}

bool TfrmMain::CloseDesigner(QWidget* Sender)
{
    Q_UNUSED(Sender);
    // A template that cannot print a ticket would fail at the next sale.
    if (const QString fault = TicketTemplateFault(TicketBeleg->reportTemplate()); !fault.isEmpty()) {
        LogE(QStringLiteral("CloseDesigner:The edited template is not stored: ") + fault);
        TicketBeleg->setReportTemplate(GTemplateBeforeDesigner);
        Error(QStringLiteral(
                  "Die Druckvorlage wird nicht gespeichert: %1. Die bisherige Druckvorlage bleibt in "
                  "Gebrauch.")
                  .arg(fault));
        return DefaultCloseEvent ? DefaultCloseEvent() : true;
    }
    try {
        TicketBeleg->saveToFile(UserTemplateFileName());
    } catch (const std::exception& e) {
        // The designer still closes: a save that keeps failing must not hold
        // the operator in it. The edited template stays in use for this run.
        LogAndError(QStringLiteral("Druckvorlage kann nicht gespeichert werden: ") + ExceptionMessage(e));
        return true;
    }
    SetIni(KTemplateUser, KUserTemplateFile);
    Dm->SaveData(true);
    return DefaultCloseEvent ? DefaultCloseEvent() : true;
}

} // namespace zelvo
