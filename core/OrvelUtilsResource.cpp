/*
 * Reads embedded resources as streams or text, finds the local IPv4 address and tests the command
 * line. Text loading decodes the bytes first and then rebuilds the line ends. The two address
 * functions share one pending answer under a lock: LookUpLocalIPAhead stores it, and the next
 * GetLocalIP takes it.
 */
#include "Exceptions.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "PlatformSystem.h"

#include <QFile>
#include <QStringDecoder>
#include <future>
#include <mutex>

namespace zelvo {

namespace {

QString ResourcePath(const QString& AName)
{
    return QStringLiteral(":/") + AName;
}

// Text from bytes: a byte-order mark selects UTF-8 or UTF-16, otherwise ANSI.
QString DecodeText(const QByteArray& ABytes)
{
    if (auto enc = QStringConverter::encodingForData(ABytes)) {
        QStringDecoder dec(*enc, QStringDecoder::Flag::Stateless);
        QString s = dec.decode(ABytes);
        // A mark left in by the decoder would otherwise reach the caller as the first character.
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        return s;
    }
    return AnsiDecode(ABytes);
}

} // namespace

std::unique_ptr<QIODevice> LoadFromResourceByName(const QString& ResourceName)
{
    ZASSERT(!Empty(ResourceName));
    auto file = std::make_unique<QFile>(ResourcePath(ResourceName));
    if (!file->exists() || !file->open(QIODevice::ReadOnly))
        return nullptr;
    return file;
}

QString LoadTextFromResourceByName(const QString& ResourceName)
{
    ZASSERT(!Empty(ResourceName));
    QFile file(ResourcePath(ResourceName));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(ResourceName));
    const QString text = DecodeText(file.readAll());
    QString r;
    r.reserve(text.size() + text.size() / 32);
    qsizetype start = 0;
    // CR, LF and CR LF each end one line, so "a\nb" becomes "a\r\nb\r\n". A final line end adds no
    // empty line, and empty text stays empty.
    while (start < text.size()) {
        qsizetype i = start;
        while (i < text.size() && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        r += QStringView(text).mid(start, i - start);
        r += QLatin1String("\r\n");
        if (i < text.size() && text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    return r;
}

QString StreamToString(QIODevice* AStream)
{
    if (!AStream)
        return QString();
    // Earlier reads do not matter. Unlike DecodeText, a byte-order mark is not looked at here.
    AStream->seek(0);
    return AnsiDecode(AStream->readAll());
}

namespace {

std::mutex GLocalIPAheadLock;
std::future<QString> GLocalIPAhead;

} // namespace

QString GetLocalIP()
{
    std::future<QString> ahead;
    {
        const std::lock_guard lock(GLocalIPAheadLock);
        // Moving empties the slot, so a later call does its own lookup. The wait in get() happens
        // outside the lock.
        ahead = std::move(GLocalIPAhead);
    }
    return ahead.valid() ? ahead.get() : LocalHostIPv4();
}

std::jthread LookUpLocalIPAhead()
{
    // Shared with the thread's function, so the promise outlives this call.
    auto answer = std::make_shared<std::promise<QString>>();
    {
        const std::lock_guard lock(GLocalIPAheadLock);
        // Stored before the thread starts, so a GetLocalIP right after this call waits for the
        // answer. The caller must keep the returned jthread, whose destructor joins.
        GLocalIPAhead = answer->get_future();
    }
    return StartBeside([answer] { answer->set_value(LocalHostIPv4()); });
}

bool ParamStrContains(const QString& AParam)
{
    for (const QString& p : ProgramParams()) {
        if (TrimText(p).compare(TrimText(AParam), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace zelvo
