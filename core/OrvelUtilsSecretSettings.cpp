// Secret settings in the system keyring, or encoded where none answers (OrvelUtilsSettings.h).

#include "Keyring.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"

#include <QHash>
#include <QMutex>
#include <QUuid>

namespace zelvo {

namespace {

const QString KMarker = QStringLiteral("keyring:");

// The secrets of this run that live in the keyring, by setting, and whether the keyring failed.
struct TSecrets
{
    QMutex Lock;
    QHash<QString, QString> Values;
    bool Unavailable = false;
};

TSecrets& Secrets()
{
    static TSecrets secrets;
    return secrets;
}

bool IsMarker(const QString& AStored)
{
    return AStored.startsWith(KMarker);
}

// The stored form that is not a marker, as it reads.
QString Decoded(const QString& AKey, const QString& AStored)
{
    try {
        return MyDecode(AStored);
    } catch (const std::exception&) {
        LogI(QStringLiteral("GetIniSecret:") + AKey +
             QStringLiteral(" was stored in clear; it is encoded now"));
        SetIni(AKey, MyEncode(AStored));
        return AStored;
    }
}

// An answer of the keyring that is no answer: the keyring is left alone for the rest of the run,
// and the log tells why, once.
bool Answered(const TKeyringAnswer& AAnswer)
{
    if (AAnswer.Result != TKeyringResult::Unavailable)
        return true;
    TSecrets& s = Secrets();
    bool first = false;
    {
        const QMutexLocker lock(&s.Lock);
        first = !s.Unavailable;
        s.Unavailable = true;
    }
    if (first)
        LogI(QStringLiteral("Keyring:no system keyring answers (") + AAnswer.Why +
             QStringLiteral("); secrets are kept encoded in the database"));
    return false;
}

bool KeyringUnavailable()
{
    TSecrets& s = Secrets();
    const QMutexLocker lock(&s.Lock);
    return s.Unavailable;
}

void Remember(const QString& AKey, const QString& AValue)
{
    TSecrets& s = Secrets();
    const QMutexLocker lock(&s.Lock);
    s.Values.insert(AKey, AValue);
}

void Forget(const QString& AKey)
{
    TSecrets& s = Secrets();
    const QMutexLocker lock(&s.Lock);
    s.Values.remove(AKey);
}

// Puts AValue into the keyring under the marker's entry (a new one without a marker); true when
// it is there and the row holds the marker.
bool StoreInKeyring(const QString& AKey, const QString& AStored, const QString& AValue)
{
    if (KeyringUnavailable())
        return false;
    const QString marker =
        IsMarker(AStored) ? AStored : KMarker + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!Answered(KeyringWrite(marker.mid(KMarker.size()), AValue)))
        return false;
    SetIni(AKey, marker);
    Remember(AKey, AValue);
    return true;
}

} // namespace

QString GetIniSecret(const QString& AKey)
{
    const QString stored = GetIni(AKey, QString());
    if (stored.isEmpty())
        return stored;
    if (!IsMarker(stored))
        return Decoded(AKey, stored);
    TSecrets& s = Secrets();
    const QMutexLocker lock(&s.Lock);
    return s.Values.value(AKey);
}

void SetIniSecret(const QString& AKey, const QString& AValue)
{
    const QString stored = GetIni(AKey, QString());
    if (AValue.isEmpty()) {
        if (IsMarker(stored) && !KeyringUnavailable())
            Answered(KeyringRemove(stored.mid(KMarker.size())));
        Forget(AKey);
        SetIni(AKey, QString());
        return;
    }
    if (StoreInKeyring(AKey, stored, AValue))
        return;
    if (IsMarker(stored))
        LogE(QStringLiteral("SetIniSecret:") + AKey +
             QStringLiteral(" was in the keyring, which does not answer; it is kept encoded now"));
    Forget(AKey);
    SetIni(AKey, MyEncode(AValue));
}

bool LoadIniSecrets(const QStringList& AKeys)
{
    bool moved = false;
    {
        TSecrets& s = Secrets();
        const QMutexLocker lock(&s.Lock);
        s.Values.clear();
        s.Unavailable = false;
    }
    for (const QString& key : AKeys) {
        const QString stored = GetIni(key, QString());
        if (stored.isEmpty())
            continue;
        if (!IsMarker(stored)) {
            // Kept encoded by an earlier run: into the keyring, if one answers now.
            const QString value = Decoded(key, stored);
            if (StoreInKeyring(key, GetIni(key, QString()), value)) {
                LogI(QStringLiteral("LoadIniSecrets:") + key + QStringLiteral(" moved into the keyring"));
                moved = true;
            }
            continue;
        }
        if (KeyringUnavailable()) {
            LogE(QStringLiteral("LoadIniSecrets:") + key +
                 QStringLiteral(" is in the keyring, which does not answer"));
            continue;
        }
        const TKeyringAnswer answer = KeyringRead(stored.mid(KMarker.size()));
        if (answer.Result == TKeyringResult::Ok)
            Remember(key, answer.Value);
        else if (Answered(answer))
            LogE(QStringLiteral("LoadIniSecrets:") + key + QStringLiteral(" is not in the keyring"));
        else
            LogE(QStringLiteral("LoadIniSecrets:") + key +
                 QStringLiteral(" is in the keyring, which does not answer"));
    }
    return moved;
}

} // namespace zelvo
