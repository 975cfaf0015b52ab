#include "OptionsPage.h"

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "OrvelClasses.h"
#include "OrvelControls.h"
#include "OrvelDBUtils.h"
#include "OrvelErrors.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"
#include "PageButton.h"
#include "Report.h"
#include "ReportDesigner.h"
#include "TSwitch.h"
#include "TicketTemplate.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QSignalBlocker>
#include <QVBoxLayout>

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

QString UserTemplateFileName()
{
    return AddPathDelim(GLocalDatabase.Path) + KUserTemplateFile;
}

QLineEdit* Edit(QWidget* AParent, const char* AName)
{
    auto* e = Named(new QLineEdit(AParent), AName);
    e->setMinimumWidth(320);
    return e;
}

// Writes a setting only when its value changes: a row added for a value read
// as its default would count as a change and save the database.
void SetIniChanged(const QString& AKey, const QString& AValue)
{
    if (GetIni(AKey, QString()) != AValue)
        SetIni(AKey, AValue);
}

} // namespace

TfraOptions::TfraOptions(Report* ATicketReport, QWidget* AParent)
    : QWidget(AParent), FTicketReport(ATicketReport)
{
    setObjectName(QStringLiteral("fraOptions"));
    Build();
    connect(btnProxyStandard, &QPushButton::clicked, this, &TfraOptions::btnProxyStandardClick);
    connect(btnTemplateStandard, &QPushButton::clicked, this, &TfraOptions::btnTemplateStandardClick);
    connect(SpeedButton13, &QPushButton::clicked, this, &TfraOptions::btnTemplateStandardClick);
    connect(btnTestConnection, &QPushButton::clicked, this, &TfraOptions::btnTestConnectionClick);
    connect(btnEditTemplate, &QPushButton::clicked, this, &TfraOptions::btnEditTemplateClick);
    // A new choice is in use at once, so "Bearbeiten" edits the chosen template.
    for (QPushButton* choice : {btnTemplateA4, btnTemplateRoll})
        connect(choice, &QPushButton::toggled, this, [this](bool AChecked) {
            if (AChecked)
                SetOptions(KTemplate, false);
        });
}

void TfraOptions::Build()
{
    // The settings scroll, by finger too, when the window is too low for them.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("OptionsScroll"));
    // The area styles its scroll bar when it is built, before it has its
    // name; a fresh bar takes the theme's rule for the named area.
    scroll->setVerticalScrollBar(new QScrollBar(Qt::Vertical, scroll));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes from setting to setting, and the area scrolls to each; it is no tab stop itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    QScroller::grabGesture(scroll->viewport(), QScroller::TouchGesture);
    auto* content = new QWidget(scroll);
    content->setObjectName(QStringLiteral("OptionsContent"));
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(32, 16, 32, 16);
    page->setSpacing(12);

    auto* ticket = new QGroupBox(QStringLiteral("Ticket"), content);
    auto* ticketRow = new QHBoxLayout(ticket);
    swReportPreview = Named(new TSwitch(ticket), "swReportPreview");
    auto* previewCaption = new TLabel(QStringLiteral("Vorschau anzeigen"), ticket);
    previewCaption->setBuddy(swReportPreview);
    SpeedButton13 = Button(ticket, "SpeedButton13", QStringLiteral("Standard wiederherstellen"));
    SpeedButton13->setEnabled(false);
    ticketRow->addWidget(swReportPreview);
    ticketRow->addWidget(previewCaption);
    ticketRow->addStretch();
    ticketRow->addWidget(SpeedButton13);

    auto* templ = new QGroupBox(QStringLiteral("Druckvorlage"), content);
    auto* templLayout = new QVBoxLayout(templ);
    // The paper to print on: one choice of the built-in templates, as large as the other buttons.
    auto* choiceRow = new QHBoxLayout;
    auto* choices = new QButtonGroup(templ);
    btnTemplateA4 = Button(templ, "btnTemplateA4", BuiltInTemplates()[0].Caption);
    btnTemplateRoll = Button(templ, "btnTemplateRoll", BuiltInTemplates()[1].Caption);
    for (QPushButton* choice : {btnTemplateA4, btnTemplateRoll}) {
        choice->setCheckable(true);
        choice->setProperty("role", "choice");
        choices->addButton(choice);
        choiceRow->addWidget(choice);
    }
    SetTagString(btnTemplateA4, BuiltInTemplates()[0].Resource);
    SetTagString(btnTemplateRoll, BuiltInTemplates()[1].Resource);
    btnTemplateA4->setChecked(true);
    choiceRow->addStretch();
    templLayout->addLayout(choiceRow);
    auto* templRow = new QHBoxLayout;
    btnEditTemplate = Button(templ, "btnEditTemplate", QStringLiteral("Bearbeiten"));
    btnTemplateStandard = Button(templ, "btnTemplateStandard", QStringLiteral("Standard wiederherstellen"));
    templRow->addWidget(btnEditTemplate);
    templRow->addStretch();
    templRow->addWidget(btnTemplateStandard);
    templLayout->addLayout(templRow);
    auto* qrFields = new QFormLayout;
    qrFields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qrFields->setHorizontalSpacing(16);
    edQrText = Edit(templ, "edQrText");
    edQrText->setPlaceholderText(QStringLiteral("leer: der Ticketcode; z. B. http://login.example/?code="));
    auto* qrCaption = new TLabel(QStringLiteral("Inhalt des QR-Codes"), templ);
    qrCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qrCaption->setBuddy(edQrText);
    edQrText->ensurePolished();
    qrCaption->setMinimumHeight(edQrText->sizeHint().height());
    qrFields->addRow(qrCaption, edQrText);
    auto* presetRow = new QHBoxLayout;
    btnQrPortal = Button(templ, "btnQrPortal", QrPresets()[0].Caption);
    btnQrWifi = Button(templ, "btnQrWifi", QrPresets()[1].Caption);
    for (const auto& [button, preset] :
         {std::pair(btnQrPortal, QrPresets()[0]), std::pair(btnQrWifi, QrPresets()[1])}) {
        button->setAccessibleName(preset.Caption);
        presetRow->addWidget(button);
        // The operator's own part of the form is selected, to be typed over.
        connect(button, &QPushButton::clicked, this, [this, preset = preset] {
            edQrText->setText(preset.Pattern);
            edQrText->setFocus(Qt::OtherFocusReason);
            edQrText->setSelection(int(preset.Pattern.indexOf(preset.Select)), int(preset.Select.size()));
        });
    }
    presetRow->addStretch();
    qrFields->addRow(nullptr, presetRow);
    templLayout->addLayout(qrFields);

    auto* proxy = new QGroupBox(QStringLiteral("Proxy"), content);
    auto* proxyLayout = new QVBoxLayout(proxy);
    auto* fields = new QFormLayout;
    fields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fields->setHorizontalSpacing(16);
    fields->setVerticalSpacing(10);
    edProxyHost = Edit(proxy, "edProxyHost");
    edProxyPort = Edit(proxy, "edProxyPort");
    edProxyUsername = Edit(proxy, "edProxyUsername");
    edProxyPassword = Edit(proxy, "edProxyPassword");
    // The proxy password is a secret: never shown in clear on the counter.
    edProxyPassword->setEchoMode(QLineEdit::Password);
    // A label as high as its field, so that its text sits beside the field's.
    const auto addRow = [&](const QString& ACaption, QLineEdit* AEdit) {
        auto* label = new TLabel(ACaption, proxy);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AEdit->ensurePolished();
        label->setMinimumHeight(AEdit->sizeHint().height());
        label->setBuddy(AEdit);
        fields->addRow(label, AEdit);
    };
    addRow(QStringLiteral("Host"), edProxyHost);
    addRow(QStringLiteral("Port"), edProxyPort);
    addRow(QStringLiteral("Username"), edProxyUsername);
    addRow(QStringLiteral("Password"), edProxyPassword);
    proxyLayout->addLayout(fields);
    auto* proxyButtons = new QHBoxLayout;
    btnTestConnection = Button(proxy, "btnTestConnection", QStringLiteral("Verbindung testen"));
    btnProxyStandard = Button(proxy, "btnProxyStandard", QStringLiteral("Standard wiederherstellen"));
    proxyButtons->addWidget(btnTestConnection);
    proxyButtons->addStretch();
    proxyButtons->addWidget(btnProxyStandard);
    proxyLayout->addLayout(proxyButtons);

    page->addWidget(ticket);
    page->addWidget(templ);
    page->addWidget(proxy);
    page->addStretch();
}

// Typed proxy fields that a setting cannot hold are refused as a whole, with a warning; the
// stored proxy settings then stay. The password is stored encoded and so takes any character.
bool TfraOptions::RefuseUnstorableProxy() const
{
    if (IsStorableIniValue(edProxyHost->text()) && IsStorableIniValue(edProxyPort->text()) &&
        IsStorableIniValue(edProxyUsername->text()))
        return false;
    Warning(QStringLiteral("Die Proxy-Einstellungen wurden nicht gespeichert: Sie dürfen weder das Zeichen "
                           "\"|\" noch einen Zeilenumbruch enthalten."));
    return true;
}

QString TfraOptions::CheckedBuiltInTemplate() const
{
    return GetTagString(btnTemplateRoll->isChecked() ? btnTemplateRoll : btnTemplateA4);
}

void TfraOptions::StoreTemplateOptions()
{
    const QString chosen = CheckedBuiltInTemplate();
    if (chosen != ChosenBuiltInTemplate()) {
        // The chosen built-in template replaces whatever was in use; an
        // operator's file stays on disk, no longer named.
        SetIni(KTemplateBuiltIn, chosen);
        SetIni(KTemplateUser, QString());
        try {
            FTicketReport->loadFromResource(chosen);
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

void TfraOptions::GetOptions(const QString& AName)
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

void TfraOptions::SetOptions(const QString& AName, bool ADefault)
{
    if (!Dm)
        return;
    const QString before = SettingsText();

    if (InSection(AName, KProxy) && (ADefault || !RefuseUnstorableProxy())) {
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
            FTicketReport->loadFromResource(ChosenBuiltInTemplate());
        } catch (const std::exception& e) {
            LogAndError(QStringLiteral("Formular kann nicht zurückgesetzt werden:") + ExceptionMessage(e));
        }
    }
    if (AName.isEmpty())
        SetIni(KReportPreview, swReportPreview->isChecked());

    if (SettingsText() != before)
        Dm->SaveData(true);
}

void TfraOptions::btnProxyStandardClick()
{
    SetOptions(KProxy, true);
    GetOptions(KProxy);
}

void TfraOptions::btnTemplateStandardClick()
{
    SetOptions(KTemplate, true);
}

void TfraOptions::btnTestConnectionClick()
{
    // The test uses what is stored, so the typed values go first; it never runs on others.
    if (RefuseUnstorableProxy())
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

void TfraOptions::btnEditTemplateClick()
{
    // The window may go while the designer runs its own event loop.
    QPointer<ReportDesigner> designer = new ReportDesigner(window());
    designer->setDefaultQrText(QStringLiteral("[QRText]"));
    connect(
        designer, &ReportDesigner::shown, this, [this, designer] { frxDesigner1Show(designer); },
        Qt::SingleShotConnection);
    designer->designReport(FTicketReport);
    delete designer;
}

void TfraOptions::frxDesigner1Show(QWidget* Sender)
{
    auto* designer = qobject_cast<ReportDesigner*>(Sender);
    if (!designer)
        return;
    DefaultCloseEvent = designer->closeHandler();
    GTemplateBeforeDesigner = FTicketReport->reportTemplate();
    designer->setCloseHandler([this, designer] { return CloseDesigner(designer); });
}

bool TfraOptions::CloseDesigner(QWidget* Sender)
{
    Q_UNUSED(Sender);
    // A template that cannot print a ticket would fail at the next sale.
    if (const QString fault = TicketTemplateFault(FTicketReport->reportTemplate()); !fault.isEmpty()) {
        LogE(QStringLiteral("CloseDesigner:The edited template is not stored: ") + fault);
        FTicketReport->setReportTemplate(GTemplateBeforeDesigner);
        Error(QStringLiteral(
                  "Die Druckvorlage wird nicht gespeichert: %1. Die bisherige Druckvorlage bleibt in "
                  "Gebrauch.")
                  .arg(fault));
        return DefaultCloseEvent ? DefaultCloseEvent() : true;
    }
    try {
        FTicketReport->saveToFile(UserTemplateFileName());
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
