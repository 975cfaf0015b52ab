// The main window's first activation and the end of a run: the database at
// first start, the log the run leaves in it, the window geometry, the print
// template and the status line.

#include "LoginTestSupport.h"
#include "OrvelFMXUtils.h"
#include "Report.h"
#include "TClickLabel.h"

#include <QDesktopServices>
#include <QFile>
#include <QSet>
#include <QtEndian>
#include <sqlite3.h>

using namespace zelvo;
using namespace zelvo::test;

namespace {

// The fixture adds nothing to ProgramRun; the empty subclass gives these tests a suite name of
// their own. A run goes through StartUnits, ShowWindow and EndRun, and a test that doesn't need
// the window calls Dm->Init() in place of ShowWindow.
class Activation : public ProgramRun
{
};

// The "log" table's texts in the order they were stored.
QStringList LogTable(const QString& ADatabase)
{
    // The list stays empty when opening or preparing fails, so a caller has to assert that it
    // holds rows before relying on one.
    QStringList rows;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error here instead of a new, empty database.
    if (sqlite3_open_v2(ADatabase.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "select text from log order by rowid", -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows.append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        }
        sqlite3_finalize(statement);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // success branch. The statement is finalized first because sqlite3_close refuses a connection
    // that still has one.
    sqlite3_close(db);
    return rows;
}

// The schema version as the file's header holds it.
quint32 UserVersion(const QString& ADatabase)
{
    QFile file(ADatabase);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // An SQLite file starts with a 100-byte header that holds the user version as four big-endian
    // bytes at offset 60. A missing or shorter file gives 0, the same as a database whose version
    // was never set.
    const QByteArray header = file.read(100);
    return header.size() == 100 ? qFromBigEndian<quint32>(header.constData() + 60) : 0;
}

// Takes the place of the system's handler of "file:" addresses while it lives.
class TFileUrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Qt calls the handler by its name, so Open has to stay a slot and the class needs Q_OBJECT,
    // with the moc file included at the end of this source.
    TFileUrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
    // The registration is process-wide; dropping it gives later tests the normal handling of file
    // addresses back.
    ~TFileUrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> Urls;

public slots:
    void Open(const QUrl& AUrl) { Urls.append(AUrl); }
};

} // namespace

TEST_F(Activation, FirstStartBuildsTheDatabaseAndTheEndOfTheRunStoresItsLogOnce)
{
    ASSERT_FALSE(QFile::exists(DatabaseFile()));
    StartUnits();
    ShowWindow();
    EXPECT_EQ(Window->labVersion->text(), QStringLiteral("Version 1.0.13"));
    EndRun();

    // The label's 1.0.13 stands in the header as the number 10013, so both expectations and the
    // log line below change together with the version.
    EXPECT_EQ(UserVersion(DatabaseFile()), 10013u);
    const QStringList rows = LogTable(DatabaseFile());
    ASSERT_FALSE(rows.isEmpty());
    const QString separator(40, u'=');
    EXPECT_TRUE(rows.first().endsWith(QLatin1Char(' ') + separator)) << rows.first().toStdString();
    // The filter matches parts of a text, so one hit means that only the first row carries the
    // separator.
    EXPECT_EQ(rows.filter(separator).size(), 1);
    // The set drops equal texts: three rows with two alike would give 2 against 3.
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), rows.size()) << "a line stored twice";
    EXPECT_EQ(rows.filter(QStringLiteral("dmSqlite.Init:Version=1.0.13")).size(), 1);
}

TEST_F(Activation, LaterActivationsDoNothing)
{
    StartUnits();
    ShowWindow();
    // The marker text would be overwritten if a later activation filled the label again.
    Window->labVersion->setText(QStringLiteral("unchanged"));

    // Both ways into the activation are tried, the window event and the direct call. The wait
    // after them lets queued work run before the checks.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(Window.get(), &activate);
    Window->FormActivate();
    QTest::qWait(50);

    EXPECT_EQ(Window->labVersion->text(), QStringLiteral("unchanged"));
    EXPECT_EQ(Window->loMain->findChildren<TfraLogin*>().size(), 1);
    EXPECT_EQ(Window->loMain->findChildren<QWidget*>(QStringLiteral("AppLock")).size(), 1);
}

TEST_F(Activation, StatusLineShowsTheServerOnlyInTheDeveloperMode)
{
    for (const bool localhost : {false, true}) {
        SCOPED_TRACE(localhost ? "localhost" : "normal");
        StartUnits(localhost ? QStringList{QStringLiteral("localhost")} : QStringList{});
        ShowWindow();
        // The loop's flag is also the expected visibility. isVisible() is true only inside a shown
        // window, so ShowWindow has to come first.
        EXPECT_EQ(Window->labInfo->isVisible(), localhost);
        EXPECT_TRUE(Window->labInfo->text().isEmpty()) << "empty until the login names the server";
        EndRun();
    }
}

TEST_F(Activation, WindowGeometryIsRestoredOnlyWhenAllFourValuesAreSet)
{
    // Applied tells whether the stored values replace the design geometry. A single 0 counts as
    // not set: left 0 with 60, 800 and 600 leaves all four design values in place, not just the
    // left one.
    struct Case
    {
        const char* Name;
        int Left, Top, Width, Height;
        bool Applied;
    };
    const Case cases[] = {
        {"all set", 40, 60, 800, 600, true},
        {"left 0", 0, 60, 800, 600, false},
        {"height 0", 40, 60, 800, 0, false},
    };
    StartUnits();
    Dm->Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget form;
        form.move(TfrmMain::DesignLeft, TfrmMain::DesignTop);
        form.resize(TfrmMain::DesignWidth, TfrmMain::DesignHeight);
        // Settings outlive a pass of the loop, so each pass writes all four.
        SetIni(QStringLiteral("app.left"), c.Left);
        SetIni(QStringLiteral("app.top"), c.Top);
        SetIni(QStringLiteral("app.width"), c.Width);
        SetIni(QStringLiteral("app.height"), c.Height);

        LoadAppParams(&form);

        if (c.Applied) {
            EXPECT_EQ(form.pos(), QPoint(c.Left, c.Top));
            EXPECT_EQ(form.size(), QSize(c.Width, c.Height));
        } else {
            EXPECT_EQ(form.pos(), QPoint(TfrmMain::DesignLeft, TfrmMain::DesignTop));
            EXPECT_EQ(form.size(), QSize(TfrmMain::DesignWidth, TfrmMain::DesignHeight));
        }
    }
}

TEST_F(Activation, ClosingTheWindowKeepsItsGeometryForTheNextStart)
{
    StartUnits();
    ShowWindow();
    Window->move(120, 90);
    Window->resize(900, 700);
    QTest::qWait(20);
    // The expected rectangle is read back from the window, since the window system may not place
    // it exactly at 120, 90.
    const QRect placed(Window->pos(), Window->size());
    EndRun();

    StartUnits();
    ShowWindow();
    EXPECT_EQ(QRect(Window->pos(), Window->size()), placed);
}

TEST_F(Activation, PrintTemplateComesFromTheResourceTheOperatorsFileOrNowhere)
{
    StartUnits();
    Dm->Init();
    // This proves that the resource loads; otherwise an empty report in the cases below would say
    // nothing about LoadPrintTemplate.
    Report standard;
    standard.loadFromResource(QStringLiteral("standardfr3"));
    ASSERT_FALSE(standard.reportTemplate().isEmpty());

    QFile broken(FProgramDir.filePath(QStringLiteral("broken.fr3")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<no template");
    broken.close();

    // Preloaded is the report's state before the call, Empty the one expected after it. A missing
    // file clears a loaded template without a message, while an unreadable one leaves it and shows
    // one dialog.
    struct Case
    {
        const char* Name;
        QString Setting;
        bool Preloaded;
        bool Empty;
        QStringList Messages;
    };
    const Case cases[] = {
        {"standard", {}, false, false, {}},
        {"missing file", QStringLiteral("report01.fr3"), true, true, {}},
        {"broken file keeps the template",
         QStringLiteral("broken.fr3"),
         true,
         false,
         {QStringLiteral("Druckvorlage kann nicht geladen werden.")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The old recorder goes before the new one is built; the assignment alone would have both
        // alive for a moment.
        Dialogs.reset();
        Dialogs = std::make_unique<TDialogRecorder>();
        Report report;
        if (c.Preloaded)
            report.loadFromResource(QStringLiteral("standardfr3"));
        SetIni(QStringLiteral("report.template.user"), c.Setting);

        LoadPrintTemplate(report);

        EXPECT_EQ(report.reportTemplate().isEmpty(), c.Empty);
        EXPECT_EQ(Dialogs->Texts(), c.Messages);
    }
}

// Two hidden diagnostics of the counter: the version notes and the log file.
TEST_F(Activation, DoubleClicksShowTheVersionNotesAndOpenTheWrittenLogFile)
{
    StartUnits();
    ShowWindow();

    QTest::mouseDClick(Window->labVersion, Qt::LeftButton);
    ASSERT_EQ(Dialogs->Shown().size(), 1);
    EXPECT_EQ(Dialogs->Shown()[0].Kind, TDialogKind::Information);
    const QStringList notes = Dialogs->Shown()[0].Text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // One line per row of "version_info": version and text joined by " - ".
    ASSERT_GE(notes.size(), 8) << Dialogs->Shown()[0].Text.toStdString();
    EXPECT_EQ(notes[0], QStringLiteral("1.0.5 - Neu: Version-Info"));
    EXPECT_EQ(notes[7], QStringLiteral("1.0.5 - Behoben: HTTP/1.1 403 Session has expired"));

    // The log file opens with the system's viewer; here a handler of file addresses stands in.
    TFileUrlRecorder opened;
    // The old file is removed so that the line found below can only come from this run.
    const QString logFile = GetLogFileName(QStringLiteral("log"), true);
    QFile::remove(logFile);
    LogI(QStringLiteral("Diagnostics:just before the double-click"));

    QTest::mouseDClick(Window->lbCaptionMain, Qt::LeftButton);
    // One double-click gives exactly one address, and it is the local file of the log.
    EXPECT_EQ(opened.Urls, QList<QUrl>{QUrl::fromLocalFile(logFile)});
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << logFile.toStdString();
    EXPECT_TRUE(file.readAll().contains("Diagnostics:just before the double-click"));
    // The count is still the one from the version notes, so opening the log raised no dialog.
    EXPECT_EQ(Dialogs->Shown().size(), 1);
}

#include "ActivationTest.moc"
