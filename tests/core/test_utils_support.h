/*
 * Gives the core tests a temporary home for the program, plus helpers for files and the log. The
 * fixture saves the program location on SetUp and restores it on TearDown, so a derived fixture
 * that overrides either must call the base version.
 */
#pragma once

#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zelvo::testing {

// Points the program at a fresh temporary folder: the executable
// <tmp>/bin/zelvo, the documents folder <tmp>/docs, no parameters.
class TempProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        FSaved = GetProgramLocation();
        // Only the folders are created; bin/zelvo is a path without a file.
        QDir(FTemp.path()).mkpath(QStringLiteral("bin"));
        QDir(FTemp.path()).mkpath(QStringLiteral("docs"));
        SetProgramLocation({Path(QStringLiteral("bin/zelvo")), Path(QStringLiteral("docs")), QStringList()});
    }
    void TearDown() override { SetProgramLocation(FSaved); }

    QString Path(const QString& ARelative) const { return FTemp.filePath(ARelative); }
    QString DocsDir() const { return Path(QStringLiteral("docs")); }

    QTemporaryDir FTemp;
    TProgramLocation FSaved;
};

inline QString LastLogLine()
{
    // Needs an existing stLog with at least one entry, as an empty one would give index -1.
    return stLog->GetStrings(stLog->Count() - 1);
}

inline QString ReadFile(const QString& AName)
{
    QFile f(AName);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // Latin-1 maps each byte to one character, so contents compare byte for byte.
    return QString::fromLatin1(f.readAll());
}

inline void WriteFile(const QString& AName, const QByteArray& AContent)
{
    QFile f(AName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AContent);
}

} // namespace zelvo::testing
