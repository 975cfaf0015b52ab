#pragma once

// The peer and the program state of the connection tests: zelvo-refserver as a process on an
// ephemeral loopback port, the unit sequence with its settings pointing at it, and a view of what
// the server received.

#include "ClientModuleUnit1.h"
#include "DataModuleU.h"
#include "DialogRecorder.h"
#include "HttpClient.h"
#include "OrvelClasses.h"
#include "OrvelFMXUtils.h"
#include "OrvelFileUtils.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"
#include "UnitInit.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <rapidjson/document.h>

namespace zelvo::test {

// One received request as the reference server recorded it.
struct TRecorded
{
    QString Method;
    QString Target;
    QList<QPair<QString, QString>> Headers;
    QStringList Issues;
    int Status = 0;

    QString Header(const QString& AName) const
    {
        for (const auto& [name, value] : Headers)
            if (name.compare(AName, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
};

class RefServerProcess
{
public:
    // AExtraArgs: further options, e.g. {"--cert", file, "--key", file}.
    explicit RefServerProcess(const QStringList& AExtraArgs = {}, int APort = 0)
    {
        const QString program =
            qEnvironmentVariable("ZELVO_BINARY_DIR") + QStringLiteral("/refserver/zelvo-refserver");
        FProcess.start(program,
                       QStringList{QStringLiteral("--port"), QString::number(APort), QStringLiteral("--demo"),
                                   QStringLiteral("--db"), FDir.filePath(QStringLiteral("refserver.db"))} +
                           AExtraArgs);
        if (!FProcess.waitForStarted())
            throw std::runtime_error("RefServerProcess: cannot start " + program.toStdString());
        QByteArray out;
        while (!out.contains("REFSERVER_URL=") && FProcess.waitForReadyRead(10000))
            out += FProcess.readAllStandardOutput();
        const auto match = QRegularExpression(QStringLiteral("REFSERVER_PORT=(\\d+)\nREFSERVER_URL=(\\S+)\n"))
                               .match(QString::fromUtf8(out));
        if (!match.hasMatch())
            throw std::runtime_error("RefServerProcess: no port: " +
                                     FProcess.readAllStandardError().toStdString());
        FPort = match.captured(1).toInt();
        FUrl = match.captured(2);
    }
    ~RefServerProcess()
    {
        // An open keep-alive connection would hold up the server's shutdown.
        FInspector.disconnect();
        FProcess.terminate();
        FProcess.waitForFinished(10000);
    }

    int Port() const { return FPort; }

    // For a server over HTTPS: the CA that signed its certificate, so the inspection calls trust it.
    void TrustCa(const QString& ACaFile) { FInspector.setCaFile(ACaFile); }

    QList<TRecorded> Requests() { return ParseRequests(Get(QStringLiteral("requests"))); }
    void ClearRequests() { Post(QStringLiteral("requests/clear")); }
    // Every protocol session issued so far answers 403 from now on.
    void ExpireProtocolSessions() { Post(QStringLiteral("expire")); }
    // Options of the running server, e.g. "fault-status=500&fault-count=1".
    void Configure(const QString& AQuery) { Post(QStringLiteral("config?") + AQuery); }

    // Inspection lists: "logs", "versions", "sessions".
    QList<QMap<QString, QString>> Records(const QString& AList)
    {
        const QByteArray body = Get(AList);
        rapidjson::Document doc;
        doc.Parse(body.constData(), body.size());
        QList<QMap<QString, QString>> r;
        if (!doc.IsArray())
            return r;
        for (const auto& item : doc.GetArray()) {
            QMap<QString, QString> row;
            for (const auto& member : item.GetObject())
                if (member.value.IsString())
                    row.insert(QString::fromUtf8(member.name.GetString()),
                               QString::fromUtf8(member.value.GetString()));
            r.append(row);
        }
        return r;
    }

private:
    QByteArray Get(const QString& APath)
    {
        const HttpResponse response = FInspector.get(FUrl + QStringLiteral("/_refserver/") + APath);
        if (!response.isSuccess())
            throw std::runtime_error("inspection failed: " + response.statusLine.toStdString());
        return response.body;
    }
    void Post(const QString& APath)
    {
        const HttpResponse response =
            FInspector.post(FUrl + QStringLiteral("/_refserver/") + APath, {}, "text/plain");
        if (!response.isSuccess())
            throw std::runtime_error("inspection failed: " + response.statusLine.toStdString() + " " +
                                     response.body.toStdString());
    }
    static QList<TRecorded> ParseRequests(const QByteArray& ABody)
    {
        rapidjson::Document doc;
        doc.Parse(ABody.constData(), ABody.size());
        QList<TRecorded> r;
        for (const auto& item : doc.GetArray()) {
            TRecorded rec;
            rec.Method = QString::fromUtf8(item["method"].GetString());
            rec.Target = QString::fromUtf8(item["target"].GetString());
            for (const auto& header : item["headers"].GetArray())
                rec.Headers.append(
                    {QString::fromUtf8(header[0].GetString()), QString::fromUtf8(header[1].GetString())});
            for (const auto& issue : item["issues"].GetArray())
                rec.Issues.append(QString::fromUtf8(issue.GetString()));
            rec.Status = item["status"].GetInt();
            r.append(rec);
        }
        return r;
    }

    QTemporaryDir FDir;
    QProcess FProcess;
    int FPort = 0;
    QString FUrl;
    HttpClient FInspector;
};

// The unit sequence of the program with settings for both servers on one reference server;
// every dialog is answered at once and recorded.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        StartUnits({});
    }
    void TearDown() override
    {
        FreeRestClients();
        if (UnitsInitialized())
            FinalizeUnits();
    }

    void StartUnits(const QStringList& AParams)
    {
        SetProgramLocation({FTemp.filePath(QStringLiteral("zelvo")), FTemp.path(), AParams});
        RegisterUnit(TUnit::OrvelFMXUtils, InitOrvelFMXUtils, FinalOrvelFMXUtils);
        RegisterUnit(TUnit::OrvelThreading, InitOrvelThreading, FinalOrvelThreading);
        RegisterStoreUnits();
        InitUnits();
        // The settings table as the data module loads it.
        stIni->DefineColumns(QStringLiteral("name|value|meta"));
        SetIni(QStringLiteral("app.id"), "1");
        SetIni(QStringLiteral("app.name"), "Zelvo");
        SetIni(QStringLiteral("app.serial.uid"), SerialUid);
        SetIni(QStringLiteral("proxy.host"), "");
        SetIni(QStringLiteral("proxy.port"), "8888");
        SetIni(QStringLiteral("proxy.username"), "");
        SetIni(QStringLiteral("proxy.password"), "");
    }

    // Both servers at the reference server's address.
    static void PointAt(const QString& AProtocol, const QString& AHost, int APort)
    {
        for (const char* prefix : {"app", "sys"}) {
            const QString p = QLatin1String(prefix);
            SetIni(p + QStringLiteral(".rest.protocol"), AProtocol);
            SetIni(p + QStringLiteral(".rest.host"), AHost);
            SetIni(p + QStringLiteral(".rest.port"), APort);
        }
    }

    static QStringList LogLines() { return stLog->AsTable()->ToStringList(); }
    static QStringList LogLinesWith(const QString& AText) { return LogLines().filter(AText); }

    const QString SerialUid = QStringLiteral("3f2b7c1e-0000-4000-8000-00000000c11e");
    QTemporaryDir FTemp;
    TDialogRecorder FDialogs;
};

} // namespace zelvo::test
