#pragma once

#include "OrvelClasses.h"
#include "OrvelThreading.h"
#include "OrvelUtils.h"

#include <QElapsedTimer>
#include <QStringList>
#include <functional>

// Waits, with the message loop running, until the condition holds. The bound
// only keeps a broken build from hanging; no test measures time with it.
inline bool WaitUntil(const std::function<bool()>& ACondition, int AMaxMilliseconds = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ACondition()) {
        if (clock.elapsed() > AMaxMilliseconds)
            return false;
        zelvo::Delay(5);
    }
    return true;
}

inline QStringList LogLines()
{
    QStringList lines;
    for (int i = 0; i < zelvo::stLog->Count(); ++i)
        lines.append(zelvo::stLog->GetStrings(i));
    return lines;
}

// The log lines from AFirst on that contain AText.
inline QStringList LogLinesWith(const QString& AText, int AFirst = 0)
{
    QStringList found;
    const QStringList lines = LogLines();
    for (int i = AFirst; i < lines.size(); ++i) {
        if (lines.at(i).contains(AText))
            found.append(lines.at(i));
    }
    return found;
}
