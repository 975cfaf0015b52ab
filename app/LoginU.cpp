#include "LoginU.h"

#include "DataModuleU.h"
#include "Exceptions.h"
#include "OrvelFMXControls.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"
#include "SvgIcon.h"
#include "TAccessible.h"
#include "TSwitch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace zelvo {

bool IsDoLogin = true;

namespace {

const QString KSaveUserVisible = QStringLiteral("app.login.saveuser.visible");
const QString KSaveUserChecked = QStringLiteral("app.login.saveuser.checked");
const QString KSavePasswordVisible = QStringLiteral("app.login.savepassword.visible");
const QString KSavePasswordChecked = QStringLiteral("app.login.savepassword.checked");
const QString KLoginUser = QStringLiteral("app.login.user");
const QString KLoginPassword = QStringLiteral("app.login.password");
const QString KDownloadKey = QStringLiteral("app.update.download.key");
const QString KDownloadKeyStr = QStringLiteral("app.update.download.keystr");

// The automatic-login key is honoured this many whole seconds around now.
constexpr qint64 KAutoLoginWindowSec = 11;

// The reference server's demo operator: the user field's entry in the
// developer mode. Passwords are never built in.
const QString KDesignUser = QStringLiteral("demo@zelvo.example");

// Fields and switches high enough for a finger.
constexpr int KEditHeight = 48;
constexpr int KTouchHeight = 48;

// Placeholders in the white fields: grey, but readable (above 5:1 on white).
void ReadablePlaceholder(QLineEdit* AEdit)
{
    QPalette palette = AEdit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0x5f, 0x68, 0x6d));
    AEdit->setPalette(palette);
}

const QString KStyle = QStringLiteral(R"(
QFrame#rectLogin { background: rgba(8, 7, 7, 211); }
QFrame#Rectangle4 { background: #e3e6e6; border-radius: 22px; }
QLineEdit#edUser, QLineEdit#edPassword {
    background: #ffffff; color: #202020; border: 1px solid #a0a0a0; border-radius: 4px;
    padding: 2px 8px; font-size: 16px; min-height: 0;
}
QLineEdit#edUser:focus, QLineEdit#edPassword:focus { border: 3px solid #0d2436; padding: 0 6px; }
QLabel#lbSaveUser, QLabel#lbSavePassword { font-size: 15px; color: #d0d4d4; }
QPushButton#btnLogin {
    background: #e6e6e6; border: 1px solid #b0b0b0; border-radius: 6px; min-height: 0; padding: 0;
}
QPushButton#btnLogin:pressed { background: #cfd8d7; }
QPushButton#btnLogin:focus { border: 3px solid #1f7a70; }
QLabel#Label2 { font-size: 18px; color: #303030; }
QLabel#lbCheckServer { font-size: 40px; color: #ffffff; }
)");

// A row of a label and its switch.
QWidget* SwitchRow(QWidget* AParent, const char* AName, TLabel* ALabel, TSwitch* ASwitch)
{
    auto* row = Named(new QWidget(AParent), AName);
    // As high as a finger needs to hit the switch.
    row->setFixedHeight(KTouchHeight);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ALabel, 1);
    // No wider than its track, so that it ends flush with the fields.
    ASwitch->setFixedSize(54, KTouchHeight);
    layout->addWidget(ASwitch);
    return row;
}

} // namespace

void TfraLogin::Check(QWidget* AOwner, TLoginEvent ALoginProc)
{
    ZASSERT(AOwner && ALoginProc);
    if (!IsDoLogin)
        return;
    // A widget without a background takes the mouse and keeps it from the
    // controls below; its children are the frame alone.
    auto* lock = Named(new QWidget(AOwner), "AppLock");
    lock->setGeometry(AOwner->rect());
    lock->show();
    lock->raise();

    auto* frame = new TfraLogin(AOwner);
    frame->OnLogin = std::move(ALoginProc);
    frame->AppLock = lock;
    frame->Init();
}

TfraLogin::TfraLogin(QWidget* AOwner) : QWidget(AOwner), FControl(AOwner)
{
    setObjectName(QStringLiteral("fraLogin"));
    SetCovering(this);
    setStyleSheet(KStyle);
    BuildControls();

    FSlide = new TOverlaySlide(this);

    if (!ParamStrContains(QStringLiteral("localhost"))) {
        edUser->clear();
        edPassword->clear();
    }
    hide();
    // The owner fills its children when they are polished; polishing now keeps
    // that from undoing the start position of the slide.
    ensurePolished();
}

TfraLogin::~TfraLogin() = default;

void TfraLogin::BuildControls()
{
    rectLogin = Named(new QFrame(this), "rectLogin");
    auto* fill = new QVBoxLayout(this);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(rectLogin);

    lbCheckServer =
        Named(new TLabel(QStringLiteral("Prüfe Server-Verbindung..."), rectLogin), "lbCheckServer");
    lbCheckServer->setAlignment(Qt::AlignCenter);

    // The column keeps its designed width; its height gives way in the gaps
    // and the logo card when the window is low, so that the login button
    // always stays whole and nothing overlaps.
    auto* column = new QWidget(rectLogin);
    column->setFixedWidth(292);
    column->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
    auto* outer = new QVBoxLayout(rectLogin);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(lbCheckServer, 0, Qt::AlignTop);
    outer->addStretch(1);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(1);
    // The bottom margin, given up first when room is short.
    outer->addSpacerItem(new QSpacerItem(0, 100, QSizePolicy::Minimum, QSizePolicy::Maximum));

    // The logo card is 150 high, or down to 72 when the window is low.
    Rectangle4 = Named(new QFrame(column), "Rectangle4");
    Rectangle4->setMinimumHeight(72);
    Rectangle4->setMaximumHeight(150);
    Rectangle4->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    Image9 = Named(new TLabel(Rectangle4), "Image9");
    Image9->setAlignment(Qt::AlignCenter);
    Image9->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    // The picture is the program's name in letters.
    Image9->setAccessibleName(QStringLiteral("Zelvo"));
    auto* logo = new QHBoxLayout(Rectangle4);
    logo->setContentsMargins(16, 12, 16, 12);
    logo->setSpacing(0);
    // The picture follows the card; this strut alone gives the card its height.
    logo->addSpacerItem(new QSpacerItem(0, 150 - 24, QSizePolicy::Fixed, QSizePolicy::Preferred));
    logo->addWidget(Image9);
    // The logo is drawn anew for the card's size, keeping its proportions.
    Rectangle4->installEventFilter(this);

    edUser = Named(new QLineEdit(KDesignUser, column), "edUser");
    edUser->setPlaceholderText(QStringLiteral("Benutzer"));
    edUser->setToolTip(QStringLiteral("E-Mail"));
    edUser->setAccessibleName(edUser->placeholderText());
    edUser->ensurePolished();
    edUser->setFixedHeight(KEditHeight);
    ReadablePlaceholder(edUser);
    lbSaveUser = Named(new TLabel(QStringLiteral("Benutzer merken")), "lbSaveUser");
    Switch1 = Named(new TSwitch, "Switch1");
    lbSaveUser->setBuddy(Switch1);
    Layout1 = SwitchRow(column, "Layout1", lbSaveUser, Switch1);

    edPassword = Named(new QLineEdit(column), "edPassword");
    edPassword->setEchoMode(QLineEdit::Password);
    edPassword->setPlaceholderText(QStringLiteral("Passwort"));
    edPassword->setAccessibleName(edPassword->placeholderText());
    edPassword->ensurePolished();
    edPassword->setFixedHeight(KEditHeight);
    ReadablePlaceholder(edPassword);
    lbSavePassword = Named(new TLabel(QStringLiteral("Passwort merken")), "lbSavePassword");
    Switch2 = Named(new TSwitch, "Switch2");
    lbSavePassword->setBuddy(Switch2);
    Layout2 = SwitchRow(column, "Layout2", lbSavePassword, Switch2);

    btnLogin = Named(new QPushButton(column), "btnLogin");
    // Style sheets set minimum sizes when they polish; polished first, the
    // fields and the button keep the sizes given here.
    btnLogin->ensurePolished();
    btnLogin->setFixedSize(248, 48);
    btnLogin->setCursor(Qt::PointingHandCursor);
    btnLogin->setFocusPolicy(Qt::NoFocus);
    Label2 = Named(new TCaption(btnLogin), "Label2");
    SetCaption(Label2, QStringLiteral("Anmelden"));
    Label2->setAlignment(Qt::AlignCenter);
    Label2->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* caption = new QVBoxLayout(btnLogin);
    caption->setContentsMargins(0, 0, 0, 0);
    caption->addWidget(Label2);

    // A fixed gap and a part that gives way when the window is low.
    const auto gap = [](QVBoxLayout* ALayout, int AFixed, int AFlexible) {
        ALayout->addSpacing(AFixed);
        ALayout->addSpacerItem(new QSpacerItem(0, AFlexible, QSizePolicy::Minimum, QSizePolicy::Maximum));
    };
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Rectangle4);
    gap(layout, 16, 61);
    layout->addWidget(edUser);
    layout->addSpacing(4);
    layout->addWidget(Layout1);
    gap(layout, 8, 10);
    layout->addWidget(edPassword);
    layout->addSpacing(4);
    layout->addWidget(Layout2);
    gap(layout, 18, 12);
    layout->addWidget(btnLogin, 0, Qt::AlignHCenter);

    // Tab runs from field to field; the switches follow.
    setTabOrder(edUser, edPassword);
    setTabOrder(edPassword, Switch1);
    setTabOrder(Switch1, Switch2);

    edUser->installEventFilter(this);
    edPassword->installEventFilter(this);
    connect(btnLogin, &QPushButton::clicked, this, &TfraLogin::btnLoginClick);
}

bool TfraLogin::ReadAutoLoginKey()
{
    const QString key = GetIni(KDownloadKey, QString());
    if (key.isEmpty())
        return false;
    // Good for this one login: gone from the database before it is tried, whether it works or not.
    SetIni(KDownloadKey, QString());
    SetIni(KDownloadKeyStr, QString());
    if (Dm)
        Dm->SaveData(true);
    QString plain;
    try {
        plain = MyDecode(key);
    } catch (const std::exception&) {
        LogE(QStringLiteral("Login:automatic login key does not decode"));
        return false;
    }
    QDateTime stamp;
    try {
        stamp = MyStrToDateTime(ExtractWord(1, plain));
    } catch (const std::exception&) {
        LogE(QStringLiteral("Login:automatic login key has no valid time stamp"));
        return false;
    }
    if (!stamp.isValid() || SecondsSince(stamp) >= KAutoLoginWindowSec)
        return false;
    const QString user = ExtractWord(2, plain);
    const QString password = ExtractWord(3, plain);
    if (user.isEmpty() || password.isEmpty()) {
        Error(QStringLiteral("Bei der automatischen Anmeldung ist ein Fehler aufgetreten."));
        return false;
    }
    SetVar(QStringLiteral("app.user"), user);
    SetVar(QStringLiteral("app.password"), password);
    return true;
}

void TfraLogin::ForgetLogin()
{
    SetIniSecret(KLoginPassword, QString());
    SetIni(KDownloadKey, QString());
    SetIni(KDownloadKeyStr, QString());
    if (Dm)
        Dm->SaveData(true);
}

void TfraLogin::Init()
{
    IsSilent = false;
    lbCheckServer->hide();
    IsSilent = ReadAutoLoginKey();
    if (IsSilent) {
        hide();
        if (AppLock)
            AppLock->hide();
        OnLogin(this);
        return;
    }
    ShowVisibleLogin();
}

void TfraLogin::Reopen()
{
    if (AppLock) {
        AppLock->setGeometry(FControl->rect());
        AppLock->show();
        AppLock->raise();
    }
    raise();
    edPassword->clear();
    edUser->installEventFilter(this);
    edPassword->installEventFilter(this);
    btnLogin->setFocusPolicy(Qt::NoFocus);
    ShowVisibleLogin();
}

void TfraLogin::ShowVisibleLogin()
{
    // A hidden switch still holds its state: it decides what is remembered.
    Switch1->setVisible(GetIniBool(KSaveUserVisible));
    Switch1->setChecked(GetIniBool(KSaveUserChecked));
    Switch2->setVisible(GetIniBool(KSavePasswordVisible));
    Switch2->setChecked(GetIniBool(KSavePasswordChecked));
    lbSaveUser->setVisible(!Switch1->isHidden());
    lbSavePassword->setVisible(!Switch2->isHidden());
    if (!Switch1->isHidden() && Switch1->isChecked())
        edUser->setText(GetIni(KLoginUser, QString()));
    if (!Switch2->isHidden() && Switch2->isChecked()) {
        // In the keyring or kept encoded; an older installation kept it as typed.
        edPassword->setText(GetIniSecret(KLoginPassword));
    }

    FSlide->In();
    (edUser->text().isEmpty() ? edUser : edPassword)->setFocus();
}

bool TfraLogin::focusNextPrevChild(bool ANext)
{
    // On its way out of view the frame hands the focus on as any control does.
    return isVisible() ? FocusNextWithin(this, ANext) : QWidget::focusNextPrevChild(ANext);
}

bool TfraLogin::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == Rectangle4) {
        // The word mark is drawn for the room it has, and only while the frame shows it: the
        // frame stays, out of view, as long as an operator is logged in.
        const QEvent::Type type = AEvent->type();
        if (type == QEvent::Hide) {
            Image9->clear();
        } else if (type == QEvent::Show || (type == QEvent::Resize && Rectangle4->isVisible())) {
            const QMargins m = Rectangle4->layout()->contentsMargins();
            const QSize room = Rectangle4->size().shrunkBy(m).expandedTo({1, 1});
            Image9->setPixmap(SvgIcon(QStringLiteral(":/zelvo/logo-wordmark.svg")).pixmap(room));
        }
        return false;
    }
    if ((AWatched == edUser || AWatched == edPassword) && AEvent->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            edUserKeyDown(key);
            return true;
        }
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TfraLogin::edUserKeyDown(QKeyEvent* AKey)
{
    AKey->accept();
    btnLoginClick();
}

void TfraLogin::btnLoginClick()
{
    if (FLoginRunning)
        return;
    // The name is remembered as a setting and handed over across an update's restart in a
    // "|"-joined key: it cannot hold "|" or a line break.
    if (!IsStorableIniValue(edUser->text())) {
        QPointer<TfraLogin> self(this);
        Error(QStringLiteral(
                  "Der Benutzername darf weder das Zeichen \"|\" noch einen Zeilenumbruch enthalten."),
              [self] {
                  if (self)
                      self->edUser->setFocus();
              });
        return;
    }
    FLoginRunning = true;
    SetVar(QStringLiteral("app.user"), edUser->text());
    SetVar(QStringLiteral("app.password"), MD5(edPassword->text()));
    QString s;
    try {
        s = OnLogin(this);
    } catch (...) {
        FLoginRunning = false;
        throw;
    }
    FLoginRunning = false;
    if (IsResultOk(s))
        LoginSucceeded();
    else if (!IsTerminating() && !s.isEmpty())
        LoginFailed(s);
}

void TfraLogin::LoginSucceeded()
{
    FSlide->Out();

    SetIni(KSaveUserChecked, Switch1->isChecked());
    SetIni(KSavePasswordChecked, Switch2->isChecked());
    SetIni(KLoginUser, Switch1->isChecked() ? edUser->text() : QString());
    // A remembered password is a secret: it goes to the keyring, or is stored encoded.
    SetIniSecret(KLoginPassword, Switch2->isChecked() ? edPassword->text() : QString());
    if (AppLock)
        AppLock->hide();

    edUser->removeEventFilter(this);
    edPassword->removeEventFilter(this);
}

void TfraLogin::LoginFailed(const QString& AText)
{
    btnLogin->setFocusPolicy(Qt::StrongFocus);
    btnLogin->setFocus();
    QPointer<TfraLogin> self(this);
    Error(AText, [self] {
        QTimer::singleShot(111, self, [self] {
            self->edPassword->selectAll();
            self->edPassword->setFocus();
        });
    });
}

} // namespace zelvo
