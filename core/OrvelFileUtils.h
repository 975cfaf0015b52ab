#pragma once

// Program file, program folder, documents folder, the log file and small file
// operations.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

class QSettings;

namespace zelvo {

// Where the program lives: the executable, the documents folder and the
// command-line parameters. main leaves it untouched (the real values are
// used); in-process tests point it at temporary folders.
struct TProgramLocation
{
    QString ExeName;                   // empty: the running executable
    QString DocumentsDir;              // empty: the user's documents folder
    std::optional<QStringList> Params; // unset: the real command line
};
void SetProgramLocation(const TProgramLocation& ALocation);
TProgramLocation GetProgramLocation();
// The command-line parameters without the program entry.
QStringList ProgramParams();

// One log file in the documents folder instead of one per day beside the executable.
extern std::atomic<bool> GSingleLogFile;
// Optional ini-file backing of the settings; the program never sets it.
extern QSettings* IniFile;

QChar PathDelim();
// APath with a trailing path delimiter.
QString AddPathDelim(const QString& APath);
// The executable's full file name (assertion failure when unknown).
QString ExeName();
// The executable's folder with a trailing delimiter.
QString GetAppPath();
QString GetWorkPath();
// The documents folder with a trailing delimiter; for an executable whose path
// contains "Tembro": <documents>/Vaski/documents without a trailing delimiter.
QString GetDocPath();
QString GetDocDir();
// The documents folder combined with the file-name part of AFileName; empty for a blank name.
QString GetDocFileName(const QString& AFileName);

// Replaces DestFileName by SourceFileName; logs "FileMove:<message>" and
// returns false on failure. Same names (also in other case): true, nothing moved.
bool FileMove(const QString& SourceFileName, const QString& DestFileName);
// Last-write time in local time; a null QDateTime when it cannot be read.
QDateTime FileDateTime(const QString& Path);
// Size in bytes; -1 for a missing file, a folder or a drive name.
qint64 GetFileSize(const QString& AFileName);
qint64 GetObjectSize(const QString& AFileName);

// The log file's full name (see GSingleLogFile).
QString GetLogFileName(const QString& ASubDir, bool AFilenameWithDate);
// Writes the whole in-memory log to the log file; raises
// "SaveLogFile:Datei <name> konnte nicht gespeichert werden:<message>".
void SaveLogFile();
int LogIAndSave(const QString& AString);
int LogEAndSave(const QString& AString);

void InitOrvelFileUtils();
void FinalizeOrvelFileUtils();

} // namespace zelvo
