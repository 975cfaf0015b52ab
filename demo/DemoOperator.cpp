/*
 * Plays an operator by sending input to the program's window and turning the event loop until the
 * window shows what is expected. A timer runs beside the steps: it photographs and answers message
 * boxes and collects their texts in FMessages, where a text no step expected makes the next
 * unfinished wait fail. Failures travel as TDemoFailure, except in the timer callbacks, which
 * catch them because an exception must not pass through Qt's event loop.
 */
#include "DemoOperator.h"

#include "OperatorInput.h"
#include "TMessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <QtCore/qtestsupport_core.h>
#include <cstdio>
#include <utility>

namespace zelvo {

namespace {

// What was drawn last reaches the X server after a few event loop turns;
// slides end within this time too.
constexpr int KSettleMs = 400;

} // namespace

TDemoOperator::TDemoOperator(QWidget& AWindow, const QString& AShotDir, const QString& AShotPrefix)
    : FWindow(&AWindow), FShots(AShotDir), FShotPrefix(AShotPrefix), FMessageWatch(new QTimer(&AWindow))
{
    FMessageWatch->setInterval(50);
    QObject::connect(FMessageWatch, &QTimer::timeout, FMessageWatch, [this] { AnswerMessageBox(); });
    FMessageWatch->start();
}

TDemoOperator::~TDemoOperator()
{
    // The timer is the window's child and was deleted with it. While the window lives it has to go
    // here, as its callback must not outlive this object.
    if (FWindow)
        delete FMessageWatch;
}

void TDemoOperator::Log(const QString& AText)
{
    // UTF-8 whatever the system's code page: under Wine the lines go to a Linux terminal or file.
    std::printf("demo: %s\n", AText.toUtf8().constData());
    std::fflush(stdout);
}

void TDemoOperator::Step(const QString& AText)
{
    ++FStep;
    FStepText = AText;
    // An expected message name is good for one step, so ExpectMessage has to come after Step.
    FMessageName.clear();
    Log(QStringLiteral("step %1: %2").arg(FStep).arg(AText));
}

void TDemoOperator::Fail(const QString& AText) const
{
    throw TDemoFailure(
        QStringLiteral("step %1 (%2) failed: %3").arg(FStep).arg(FStepText, AText).toStdString());
}

bool TDemoOperator::Within(int AMs, const std::function<bool()>& ACondition) const
{
    const QDeadlineTimer deadline(AMs);
    // Tested before the deadline, so a condition that already holds succeeds even when AMs is 0.
    while (!ACondition()) {
        if (!FWindow || deadline.hasExpired())
            return false;
        QTest::qWait(20);
    }
    return true;
}

void TDemoOperator::WaitFor(const QString& AWhat, const std::function<bool()>& ACondition, int AMs) const
{
    const QDeadlineTimer deadline(AMs);
    while (!ACondition()) {
        if (!FWindow)
            Fail(QStringLiteral("the program's window has gone while waiting for ") + AWhat);
        // A message no step asked for is why the wait is in vain.
        if (FMessageName.isEmpty() && !FMessages.isEmpty())
            Fail(QStringLiteral("the program said: %1 (waiting for %2)")
                     .arg(FMessages.join(QStringLiteral(" / ")), AWhat));
        if (deadline.hasExpired()) {
            // What the screen showed instead helps whoever reads the failure.
            try {
                // A failure while taking the picture is dropped, so the timeout stays the reported
                // cause. In step 4 the picture is 04-failed.png.
                Shot(Numbered(QStringLiteral("failed")));
            } catch (const TDemoFailure&) {
            }
            Fail(QStringLiteral("%1 did not come within %2 s").arg(AWhat).arg(AMs / 1000));
        }
        QTest::qWait(20);
    }
}

void TDemoOperator::Click(QWidget* AControl) const
{
    QString name = AControl->objectName();
    if (name.isEmpty())
        name = AControl->property("text").toString().remove(u'&');
    if (name.isEmpty())
        name = QString::fromLatin1(AControl->metaObject()->className());
    WaitFor(QStringLiteral("\"%1\" ready to be clicked").arg(name),
            [&] { return AControl->isVisible() && AControl->isEnabled() && !(FBusy && FBusy()); });
    Log(QStringLiteral("  click \"%1\"").arg(name));
    OperatorClick(AControl);
}

void TDemoOperator::TypeInto(QLineEdit* AEdit, const QString& AText) const
{
    Click(AEdit);
    OperatorKey(AEdit, Qt::Key_A, Qt::ControlModifier);
    OperatorType(AEdit, AText);
    // Reading the text back catches keys the field dropped or changed.
    if (AEdit->text() != AText)
        Fail(QStringLiteral("\"%1\" holds \"%2\" after typing").arg(AEdit->objectName(), AEdit->text()));
}

void TDemoOperator::Key(QWidget* AControl, int AKey) const
{
    OperatorKey(AControl, Qt::Key(AKey));
}

void TDemoOperator::Shot(const QString& AFile, QWidget* AWindow) const
{
    QWidget* window = AWindow ? AWindow : FWindow.data();
    if (!window)
        Fail(QStringLiteral("no window to photograph for ") + AFile);
    QTest::qWait(KSettleMs);
    QRect area = window->frameGeometry();
    // A message box belongs in the picture of the window it speaks over.
    if (auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget()); box && box->isVisible())
        area |= box->frameGeometry();
    const QString path = FShots.filePath(FShotPrefix + AFile);
    // ImageMagick takes the picture from the X server, outside the program: a grab inside it
    // would add two window-sized images to the memory the walk is measured by.
    const QString import = QStandardPaths::findExecutable(QStringLiteral("import"));
    // A window of 800x600 at 0,0 with a box of 300x200 at 700,500 gives 1000x700+0+0, the
    // rectangle around both.
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
    // A missing tool and a failed run both end in Qt's own grab of the screen, and when that
    // yields nothing the window draws itself.
    if (import.isEmpty() ||
        QProcess::execute(import, {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                   crop, QStringLiteral("+repage"), QStringLiteral("png:") + path}) != 0) {
        QPixmap picture = window->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
        if (picture.isNull())
            picture = window->grab();
        if (!picture.save(path))
            Fail(QStringLiteral("cannot write the screenshot ") + path);
    }
    Log(QStringLiteral("  screenshot %1").arg(path));
}

QString TDemoOperator::Numbered(const QString& AName) const
{
    if (AName.endsWith(QLatin1String(".png")))
        return AName;
    // Step 3 and "message" give 03-message.png.
    return QStringLiteral("%1-%2.png").arg(FStep, 2, 10, QLatin1Char('0')).arg(AName);
}

void TDemoOperator::AnswerMessageBox()
{
    auto* box = qobject_cast<TMessageDialog*>(QApplication::activeModalWidget());
    // Shot and Click below turn the event loop, so the timer fires again while the box is still
    // open; FAnswering keeps that call out.
    if (FAnswering || !box || !box->isVisible())
        return;
    FAnswering = true;
    // Long technical texts carry break points for the box; the log takes the plain text.
    const QString text = box->TextLabel()->text().remove(QChar(0x200B));
    // Stored before the box closes, so the code that opened it finds the text as soon as it
    // resumes.
    FMessages.append(text);
    Log(QStringLiteral("  the program says: ") + text);
    try {
        Shot(Numbered(FMessageName.isEmpty() ? QStringLiteral("message") : FMessageName));
        QPushButton* button = nullptr;
        for (QPushButton* b : box->Buttons()) {
            const bool yes = b->objectName() == QLatin1String("MessageYes");
            // A question takes the yes button or, with FQuestionYes false, a button that is not
            // it; other kinds take the default button. The last match counts.
            if (box->Kind() == TDialogKind::Question ? yes == FQuestionYes : b->isDefault())
                button = b;
        }
        if (button)
            Click(button);
        else
            box->accept();
    } catch (const TDemoFailure& e) {
        // The box is closed even so, since an open modal window would keep the program waiting.
        Log(QString::fromStdString(e.what()));
        box->accept();
    }
    FAnswering = false;
}

QStringList TDemoOperator::TakeMessages()
{
    // Emptied on reading, so a message once taken cannot fail a later wait.
    return std::exchange(FMessages, {});
}

void TDemoOperator::NoMessages()
{
    const QStringList messages = TakeMessages();
    if (!messages.isEmpty())
        Fail(QStringLiteral("the program said: ") + messages.join(QStringLiteral(" / ")));
}

// AOpen blocks until the modal window closes, so AInside is run from a timer that fires while the
// modal window is open. A failure in there is kept as text, closes the window and is thrown again
// after AOpen has returned.
void TDemoOperator::WithModalWidget(const QString& AWhat, const std::function<void()>& AOpen,
                                    const std::function<bool(QWidget*)>& AIsIt,
                                    const std::function<void(QWidget&)>& AInside)
{
    bool seen = false;
    QString failure;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (seen || !modal || !AIsIt(modal) || !modal->isVisible())
            return;
        seen = true;
        poll.stop();
        try {
            AInside(*modal);
        } catch (const TDemoFailure& e) {
            failure = QString::fromStdString(e.what());
            modal->close();
        }
    });
    poll.start();
    // Returns once the modal window is closed again.
    AOpen();
    poll.stop();
    // The text already names its step; going through Fail would put the step in front twice.
    if (!failure.isEmpty())
        throw TDemoFailure(failure.toStdString());
    if (!seen)
        Fail(AWhat + QStringLiteral(" did not open"));
}

} // namespace zelvo
