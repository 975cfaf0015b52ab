#pragma once

// A black-box test's own X server and the operator in front of it: a private Xvfb, keys, text and
// clicks from xdotool, windows found by their caption, and screenshots taken with ImageMagick's
// import. Every call waits for its tool to end (at most 30 s) and none runs the event loop, so the
// test may poll with WaitUntil.
//
//   TXDriver x(folder);                        // screenshots go there; no folder: a temporary one
//   ASSERT_TRUE(x.Started()) << x.Told();
//   env.insert("DISPLAY", x.Display());        // the program under test opens this display
//   const QString window = x.Window("^Zelvo", 90000);
//   x.Focus(window);
//   x.Settled(window, 90000);                  // slides and start-up are over
//   x.Type("demo@zelvo.example");
//   x.Key("Return");
//   x.Click(window, {240, 400});               // a point in the window's own coordinates
//   const QImage shot = x.Screenshot(window, "1-login");
//
// Window ids are xdotool's; "root" names the whole screen for a screenshot.

#include "WaitUntil.h"
#include "WindowColour.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <string>

namespace zelvo::test {

class TXDriver
{
public:
    // The server starts on the first free display number. It must not reset: by default an X
    // server resets whenever its last client leaves, and while a program starts, the test's
    // xdotool calls may be the only clients; a program whose connection arrives as one of them
    // leaves is dropped by the reset and ends before it has a window. Any local client may connect
    // (-ac): the program under test may run as another user, who has no cookie of ours.
    explicit TXDriver(const QString& AScreenshotFolder = {})
        : FFolder(AScreenshotFolder.isEmpty() ? FScratch.path() : AScreenshotFolder)
    {
        QDir().mkpath(FFolder);
        FServer.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-ac"),
                       QStringLiteral("-noreset"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1600x1200x24")});
        if (FServer.waitForStarted(5000) && FServer.waitForReadyRead(10000))
            FDisplay = u':' + QString::fromLatin1(FServer.readLine()).trimmed();
    }
    ~TXDriver()
    {
        FServer.terminate();
        FServer.waitForFinished(5000);
    }
    TXDriver(const TXDriver&) = delete;
    TXDriver& operator=(const TXDriver&) = delete;

    bool Started() const { return !FDisplay.isEmpty(); }
    // The value for DISPLAY, such as ":3".
    QString Display() const { return FDisplay; }

    // xdotool with AArgs on this display; what it printed, trimmed.
    QString XDoTool(const QStringList& AArgs) const { return Run(QStringLiteral("xdotool"), AArgs); }

    // The first visible window whose caption matches the regular expression ANamePattern, once
    // there is one; empty when none came within APatienceMs.
    QString Window(const QString& ANamePattern, int APatienceMs) const
    {
        QString window;
        WaitUntil(
            [&] {
                window = XDoTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                  QStringLiteral("--limit"), QStringLiteral("1"), QStringLiteral("--name"),
                                  ANamePattern})
                             .section(u'\n', 0, 0);
                return !window.isEmpty();
            },
            APatienceMs);
        return window;
    }

    // Keys and text go to whatever has the focus.
    void Focus(const QString& AWindow) const
    {
        XDoTool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), AWindow});
    }
    // A key or chord in xdotool's names: "Return", "Tab", "space", "ctrl+a".
    void Key(const QString& AKey) const { XDoTool({QStringLiteral("key"), AKey}); }
    void Type(const QString& AText) const
    {
        XDoTool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), AText});
    }
    void Click(const QString& AWindow, const QPoint& AAt) const
    {
        XDoTool({QStringLiteral("mousemove"), QStringLiteral("--window"), AWindow, QString::number(AAt.x()),
                 QString::number(AAt.y()), QStringLiteral("click"), QStringLiteral("1")});
    }

    // The window as a picture, kept as <folder>/<AName>.png for a person to look at; a null image
    // when the window cannot be read.
    QImage Screenshot(const QString& AWindow, const QString& AName) const
    {
        const QString file = FFolder + u'/' + AName + QStringLiteral(".png");
        QFile::remove(file);
        Run(QStringLiteral("import"), {QStringLiteral("-window"), AWindow, file});
        return QImage(file);
    }

    // Waits until the window's middle has looked the same on three screenshots in a row (kept as
    // "settling"): slides and start-up have ended. False when it did not come to rest in APatienceMs.
    bool Settled(const QString& AWindow, int APatienceMs) const
    {
        QColor last;
        int same = 0;
        return WaitUntil(
            [&] {
                const QColor now = MiddleColour(Screenshot(AWindow, QStringLiteral("settling")));
                same = now.isValid() && last.isValid() && ColourDistance(now, last) <= 2 ? same + 1 : 0;
                last = now;
                return same >= 3;
            },
            APatienceMs);
    }

    // What the X server said, for a failure message.
    std::string Told()
    {
        return (QStringLiteral("Xvfb %1 ").arg(FDisplay) +
                (FServer.state() == QProcess::Running ? QStringLiteral("runs")
                                                      : QStringLiteral("has ended")) +
                QStringLiteral(" and said:\n") +
                QString::fromLocal8Bit(FServer.readAllStandardError().right(2000)))
            .toStdString();
    }

private:
    QString Run(const QString& ATool, const QStringList& AArgs) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), FDisplay);
        QProcess tool;
        tool.setProcessEnvironment(env);
        tool.start(ATool, AArgs);
        tool.waitForFinished(30000);
        return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir FScratch;
    QString FFolder;
    QProcess FServer;
    QString FDisplay;
};

} // namespace zelvo::test
