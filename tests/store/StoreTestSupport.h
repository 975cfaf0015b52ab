#pragma once

#include "DataModuleU.h"
#include "DialogRecorder.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "UnitInit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every test runs the unit sequence afresh with the program and documents
// folders in a temporary folder, and answers every dialog.
class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        QDir().mkpath(DocPath(QString()));
        zelvo::SetProgramLocation({Path(QStringLiteral("zelvo")), DocPath(QString()), QStringList()});
        zelvo::RegisterStoreUnits();
        zelvo::InitUnits();
    }
    void TearDown() override
    {
        if (zelvo::UnitsInitialized())
            zelvo::FinalizeUnits();
    }

    // Runs the unit sequence again, as a new start of the program would.
    void Restart()
    {
        zelvo::FinalizeUnits();
        zelvo::InitUnits();
    }

    QString Path(const QString& AName) const { return FTemp.filePath(AName); }
    QString DocPath(const QString& AName) const { return FTemp.filePath(QStringLiteral("docs/") + AName); }

    static void WriteFile(const QString& AName, const QByteArray& AContent)
    {
        QFile file(AName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AContent);
    }

    static QStringList LogLines() { return zelvo::stLog->AsTable()->ToStringList(); }
    static int CountLogged(const QString& AText)
    {
        int count = 0;
        for (const QString& line : LogLines())
            count += line.contains(AText) ? 1 : 0;
        return count;
    }
    static bool Logged(const QString& AText) { return CountLogged(AText) > 0; }

    QTemporaryDir FTemp;
    TDialogRecorder FDialogs;
};
