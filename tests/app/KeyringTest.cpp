// The remembered login password and the proxy password at rest: in the system keyring where a
// Secret Service answers (this test's own, on a private D-Bus session), encoded in the database
// where none does.

#include "Keyring.h"

#include "LoginTestSupport.h"
#include "MainWindowRoles.h"
#include "OrvelClasses.h"
#include "OrvelUtilsSettings.h"
#include "TSwitch.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace zelvo;
using namespace zelvo::test;

namespace {

const QString KProxySecret = QStringLiteral("Proxy-Geheimnis-42");

class Keyring : public ProgramRun
{
protected:
    // A first start whose database kept the proxy password encoded, as an earlier run without a
    // keyring left it; the operator logs in with "Passwort merken" on.
    void LoginRemembered()
    {
        StartUnits();
        SeedSettings([] { SetIni(QStringLiteral("proxy.password"), MyEncode(KProxySecret)); });
        ShowWindow();
        PointAtServer(Server->Port());
        ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
        Frame()->Switch2->setChecked(true);
        LoginWith(KDemoUser, KDemoPassword);
        ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }))
            << Dialogs->Texts().join(u'\n').toStdString();
    }

    QByteArray Database() const
    {
        QFile file(DatabaseFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static int LogLines(const QString& AText)
    {
        int count = 0;
        for (int i = 0; i < stLog->Count(); ++i)
            count += stLog->GetStrings(i).contains(AText) ? 1 : 0;
        return count;
    }

    static const QString KNoKeyring;
};

const QString Keyring::KNoKeyring = QStringLiteral("Keyring:no system keyring answers");

// The row's marker names the keyring entry.
QString Entry(const std::optional<QString>& AStored)
{
    return AStored.value_or(QString()).section(u':', 1);
}

} // namespace

TEST_F(Keyring, WithASecretServiceTheSecretsAreInTheKeyringAndNotInTheDatabase)
{
    LoginRemembered();
    EXPECT_EQ(LogLines(KNoKeyring), 0);
    EndRun();

    const QByteArray bytes = Database();
    ASSERT_FALSE(bytes.isEmpty());
    const auto password = StoredSetting(DatabaseFile(), QStringLiteral("app.login.password"));
    const auto proxy = StoredSetting(DatabaseFile(), QStringLiteral("proxy.password"));
    for (const auto& stored : {password, proxy}) {
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(stored->startsWith(QStringLiteral("keyring:"))) << stored->toStdString();
        EXPECT_FALSE(Entry(stored).isEmpty()) << "a marker without its entry";
    }
    EXPECT_FALSE(bytes.contains(KDemoPassword.toUtf8()));
    EXPECT_FALSE(bytes.contains(KProxySecret.toUtf8()));
    // The proxy password, kept encoded before, moved into the keyring at the first start.
    EXPECT_EQ(KeyringRead(Entry(password)).Value, KDemoPassword);
    EXPECT_EQ(KeyringRead(Entry(proxy)).Value, KProxySecret);

    // The next start offers the remembered password from the keyring; "Abmelden" forgets it there.
    StartUnits();
    ShowWindow();
    ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
    EXPECT_EQ(Frame()->edPassword->text(), KDemoPassword);
    EXPECT_EQ(GetIniSecret(QStringLiteral("proxy.password")), KProxySecret);
    PointAtServer(Server->Port());
    LoginWith(KDemoUser, KDemoPassword);
    ASSERT_TRUE(WaitFor([this] { return Window->btnMenu->isEnabled(); }));
    LogOffMenuEntry(*Window)->click();
    EXPECT_EQ(KeyringRead(Entry(password)).Result, TKeyringResult::NotFound);
    EXPECT_TRUE(
        StoredSetting(DatabaseFile(), QStringLiteral("app.login.password")).value_or(QString()).isEmpty());
    EXPECT_EQ(KeyringRead(Entry(proxy)).Value, KProxySecret) << "the proxy password stays";
}

TEST_F(Keyring, WithoutOneTheSecretsStayEncodedAndTheLogSaysWhyOnce)
{
    LoginRemembered();
    EXPECT_EQ(LogLines(KNoKeyring), 1);
    EndRun();

    const QByteArray bytes = Database();
    ASSERT_FALSE(bytes.isEmpty());
    EXPECT_FALSE(bytes.contains(KDemoPassword.toUtf8()));
    EXPECT_FALSE(bytes.contains(KProxySecret.toUtf8()));
    const auto password = StoredSetting(DatabaseFile(), QStringLiteral("app.login.password"));
    const auto proxy = StoredSetting(DatabaseFile(), QStringLiteral("proxy.password"));
    ASSERT_TRUE(password.has_value() && proxy.has_value());

    // The next start decodes both, and offers the remembered password.
    StartUnits();
    EXPECT_EQ(MyDecode(*password), KDemoPassword);
    EXPECT_EQ(MyDecode(*proxy), KProxySecret);
    ShowWindow();
    ASSERT_TRUE(WaitFor([this] { return Frame()->isVisible() && Frame()->y() == 0; }));
    EXPECT_EQ(Frame()->edPassword->text(), KDemoPassword);
}
