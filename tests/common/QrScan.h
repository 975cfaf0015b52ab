#pragma once

// Printed QR codes read back as a phone reads them: a PDF rastered by pdftoppm at a printer's
// resolution, its pages decoded by zbarimg (package zbar-tools).

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace zelvo::test {

// The standard output of a tool; a failure (an exit status not in AAlsoGood) fails the test.
inline QString ToolOutput(const QString& AProgram, const QStringList& AArguments,
                          const QList<int>& AAlsoGood = {})
{
    QProcess process;
    process.start(AProgram, AArguments);
    if (!process.waitForFinished(30000) ||
        (process.exitCode() != 0 && !AAlsoGood.contains(process.exitCode()))) {
        ADD_FAILURE() << AProgram.toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages of a PDF rastered in grey at ADpi, as PNG files in ADir, in page order.
inline QStringList pdfToPngs(const QString& AFileName, int ADpi, const QString& ADir)
{
    ToolOutput(QStringLiteral("pdftoppm"),
               {QStringLiteral("-r"), QString::number(ADpi), QStringLiteral("-gray"), QStringLiteral("-png"),
                AFileName, QDir(ADir).filePath(QStringLiteral("page"))});
    QStringList pages;
    for (const QString& name : QDir(ADir).entryList({QStringLiteral("page-*.png")}, QDir::Files, QDir::Name))
        pages << QDir(ADir).filePath(name);
    return pages;
}

// What zbarimg reads from the QR codes of a picture file: one text per code.
inline QStringList scanQrCodes(const QString& AImageFile)
{
    // Exit status 4: no code in the picture.
    const QString out =
        ToolOutput(QStringLiteral("zbarimg"),
                   {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
                    QStringLiteral("-Sqrcode.enable"), AImageFile},
                   {4});
    return out.split(u'\n', Qt::SkipEmptyParts);
}

} // namespace zelvo::test
