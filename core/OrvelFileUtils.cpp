#include "OrvelFileUtils.h"

#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelUtils.h"
#include "PlatformFiles.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

namespace zelvo {

std::atomic<bool> GSingleLogFile{false};
QSettings* IniFile = nullptr;

namespace {

QMutex GLocationLock;
TProgramLocation GLocation;

// Both separators count as folder separators in names handed to us.
bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

QString CombinePath(const QString& AFolder, const QString& AName)
{
    return AddPathDelim(AFolder) + AName;
}

QString RunningExecutable()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return RunningProgramFile();
}

} // namespace

void SetProgramLocation(const TProgramLocation& ALocation)
{
    QMutexLocker lock(&GLocationLock);
    GLocation = ALocation;
}

TProgramLocation GetProgramLocation()
{
    QMutexLocker lock(&GLocationLock);
    return GLocation;
}

QStringList ProgramParams()
{
    const TProgramLocation loc = GetProgramLocation();
    if (loc.Params)
        return *loc.Params;
    QStringList args = QCoreApplication::instance() ? QCoreApplication::arguments() : QStringList();
    if (!args.isEmpty())
        args.removeFirst();
    return args;
}

QChar PathDelim()
{
    return QDir::separator();
}

QString AddPathDelim(const QString& APath)
{
    if (!APath.isEmpty() && IsSeparator(APath.back()))
        return APath;
    return APath + PathDelim();
}

QString ExeName()
{
    const TProgramLocation loc = GetProgramLocation();
    const QString name = loc.ExeName.isEmpty() ? RunningExecutable() : loc.ExeName;
    ZASSERT(!name.isEmpty());
    return QDir::toNativeSeparators(name);
}

QString GetAppPath()
{
    return AddPathDelim(QDir::toNativeSeparators(QFileInfo(ExeName()).absolutePath()));
}

QString GetWorkPath()
{
    return GetAppPath();
}

QString GetDocPath()
{
    const TProgramLocation loc = GetProgramLocation();
    QString docs = loc.DocumentsDir.isEmpty()
                       ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                       : loc.DocumentsDir;
    docs = QDir::toNativeSeparators(docs);
    if (ExeName().contains(QLatin1String("tembro"), Qt::CaseInsensitive))
        return CombinePath(CombinePath(docs, QStringLiteral("Vaski")), QStringLiteral("documents"));
    return AddPathDelim(docs);
}

QString GetDocDir()
{
    return GetDocPath();
}

QString GetDocFileName(const QString& AFileName)
{
    if (TrimText(AFileName).isEmpty())
        return QString();
    qsizetype cut = AFileName.size();
    while (cut > 0 && !IsSeparator(AFileName[cut - 1]))
        --cut;
    return CombinePath(GetDocPath(), AFileName.mid(cut));
}

bool FileMove(const QString& SourceFileName, const QString& DestFileName)
{
    if (SourceFileName.compare(DestFileName, Qt::CaseInsensitive) == 0)
        return true;
    try {
        if (!QFileInfo(SourceFileName).isFile())
            throw Exception(QStringLiteral("%1 does not exist").arg(SourceFileName));
        QFile dest(DestFileName);
        if (dest.exists() && !dest.remove())
            throw Exception(QStringLiteral("%1 cannot be deleted: %2").arg(DestFileName, dest.errorString()));
        QFile source(SourceFileName);
        if (!source.rename(DestFileName))
            throw Exception(QStringLiteral("%1 cannot be moved to %2: %3")
                                .arg(SourceFileName, DestFileName, source.errorString()));
        return true;
    } catch (const Exception& e) {
        LogE(QStringLiteral("FileMove:") + e.message());
        return false;
    }
}

QDateTime FileDateTime(const QString& Path)
{
    const QFileInfo info(Path);
    if (!info.exists())
        return QDateTime();
    return info.lastModified().toLocalTime();
}

qint64 GetFileSize(const QString& AFileName)
{
    if (AFileName.endsWith(u':') || AFileName.endsWith(QLatin1String(":\\")))
        return -1;
    const QFileInfo info(AFileName);
    if (!info.exists() || info.isDir())
        return -1;
    return info.size();
}

qint64 GetObjectSize(const QString& AFileName)
{
    return GetFileSize(AFileName);
}

QString GetLogFileName(const QString& ASubDir, bool AFilenameWithDate)
{
    const QString base = QFileInfo(ExeName()).completeBaseName();
    if (GSingleLogFile)
        return CombinePath(GetDocDir(), base + QStringLiteral(".log"));
    QString r = GetAppPath();
    if (!ASubDir.isEmpty()) {
        QString sub = ASubDir;
        sub.remove(u'/').remove(u'\\');
        r += sub + PathDelim();
    }
    r += base;
    if (AFilenameWithDate)
        r += u'_' + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    return r + QStringLiteral(".log");
}

namespace {

// What the last save left in the log file. A log that has only grown since gets its new lines
// appended to the file: writing it anew and renaming it over the old one makes ext4 put the new
// file on the disk first (it does so for every file renamed over another), at each start-up step.
// Guarded by the log's lock, which every save holds.
struct TLogFileState
{
    QString Name;
    TFileIdentity File;
    size_t Hash = 0;
};
std::optional<TLogFileState> GLogFile;

size_t HashOf(QByteArrayView ABytes)
{
    return qHash(ABytes, 0);
}

// Replaces AName by a file holding AText: written beside it, then put in its place in one step,
// so a reader never finds half a log. Unlike QSaveFile it does not wait for the disk: the file is
// a copy for people to read, and the log itself reaches the database.
void ReplaceLogFile(const QByteArray& AText, const QString& AName)
{
    GLogFile.reset();
    const QString written = AName + QStringLiteral(".new");
    QFile file(written);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(written, file.errorString()));
    if (file.write(AText) != AText.size() || !file.flush()) {
        const QString error = file.errorString();
        file.close();
        file.remove();
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(written, error));
    }
    // The identity stays with the file when it takes the log's name; Windows moves only a
    // closed file.
    const std::optional<TFileIdentity> identity = FileIdentity(file);
    file.close();
    const QString error = RenameOver(written, AName);
    if (!error.isEmpty()) {
        file.remove();
        throw Exception(QStringLiteral("Cannot replace file \"%1\". %2").arg(AName, error));
    }
    if (identity)
        GLogFile = TLogFileState{AName, *identity, HashOf(AText)};
}

// Adds to AName what AText holds beyond the last save, when AText begins with what that save
// wrote and the file is still the one it left (not replaced, not grown by anyone else). False when
// the file has to be written anew.
bool AppendToFile(const QByteArray& AText, const QString& AName)
{
    if (!GLogFile)
        return false;
    const TLogFileState last = *GLogFile;
    if (last.Name != AName || AText.size() < last.File.Size ||
        HashOf(QByteArrayView(AText).first(last.File.Size)) != last.Hash)
        return false;
    QFile file(AName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    if (FileIdentity(file) != last.File)
        return false;
    // A failed write may have left part of the lines: the next save writes the file anew.
    GLogFile.reset();
    const QByteArrayView added = QByteArrayView(AText).sliced(last.File.Size);
    if (file.write(added.data(), added.size()) != added.size() || !file.flush())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(AName, file.errorString()));
    if (const std::optional<TFileIdentity> identity = FileIdentity(file))
        GLogFile = TLogFileState{AName, *identity, HashOf(AText)};
    return true;
}

void WriteLogFile(const TStringList& AList, const QString& AName)
{
    QByteArray text;
    QBuffer buffer(&text);
    buffer.open(QIODevice::WriteOnly);
    AList.SaveToStream(buffer);
    if (!AppendToFile(text, AName))
        ReplaceLogFile(text, AName);
}

} // namespace

void SaveLogFile()
{
    const QString name = GetLogFileName(QStringLiteral("log"), true);
    try {
        ZASSERT(stLog);
        const QString folder = QFileInfo(name).absolutePath();
        if (!QDir().mkpath(folder))
            throw Exception(QStringLiteral("cannot create the folder %1").arg(folder));
        // Held over the write so that the file is one consistent copy of the log.
        TStringTable* log = stLog->LockList();
        try {
            WriteLogFile(*log, name);
            stLog->UnlockList();
        } catch (...) {
            stLog->UnlockList();
            throw;
        }
        stLog->SetFileName(name);
    } catch (const std::exception& e) {
        const auto* ze = dynamic_cast<const Exception*>(&e);
        throw Exception(QStringLiteral("SaveLogFile:Datei %1 konnte nicht gespeichert werden:%2")
                            .arg(name, ze ? ze->message() : QString::fromUtf8(e.what())));
    }
}

namespace {

// The file is a copy of the log for people to read; the log itself stays in memory and reaches
// the database. A file that cannot be written (a read-only or full documents folder) must stop
// neither the start of the program nor the handling of an error, so its failure becomes a line
// of the log.
void TrySaveLogFile()
{
    try {
        SaveLogFile();
    } catch (const Exception& e) {
        LogE(e.message());
    }
}

} // namespace

int LogIAndSave(const QString& AString)
{
    const int r = LogI(AString);
    TrySaveLogFile();
    return r;
}

int LogEAndSave(const QString& AString)
{
    const int r = LogE(AString);
    TrySaveLogFile();
    return r;
}

void InitOrvelFileUtils()
{
    GSingleLogFile = false;
}

void FinalizeOrvelFileUtils()
{
    IniFile = nullptr;
}

} // namespace zelvo
