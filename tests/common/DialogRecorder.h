#pragma once

#include "OrvelFMXUtils.h"

#include <QList>
#include <QMutex>
#include <QThread>

// Answers every dialog at once, as if the operator had pressed OK (or, for a
// question, the answer set with Answer: "Ja" unless told otherwise), and keeps
// what was shown and on which thread. Restores the previous presenter when it
// goes out of scope.
class TDialogRecorder
{
public:
    struct TShown
    {
        zelvo::TDialogKind Kind;
        QString Text;
        QThread* Thread;
    };

    TDialogRecorder()
    {
        FPrevious = zelvo::SetDialogPresenter([this](zelvo::TDialogKind AKind, const QString& AText) {
            QMutexLocker lock(&FLock);
            FShown.append({AKind, AText, QThread::currentThread()});
            return AKind != zelvo::TDialogKind::Question || FAnswer;
        });
    }
    ~TDialogRecorder() { zelvo::SetDialogPresenter(FPrevious); }
    TDialogRecorder(const TDialogRecorder&) = delete;
    TDialogRecorder& operator=(const TDialogRecorder&) = delete;

    // The answer to the questions that follow: true for "Ja".
    void Answer(bool AYes)
    {
        QMutexLocker lock(&FLock);
        FAnswer = AYes;
    }

    QList<TShown> Shown() const
    {
        QMutexLocker lock(&FLock);
        return FShown;
    }
    QStringList Texts() const
    {
        QStringList texts;
        for (const TShown& shown : Shown())
            texts.append(shown.Text);
        return texts;
    }

private:
    mutable QMutex FLock;
    QList<TShown> FShown;
    bool FAnswer = true;
    zelvo::TDialogPresenter FPrevious;
};
