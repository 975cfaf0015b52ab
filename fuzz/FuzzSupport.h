#pragma once

// What the fuzz targets share: the program's core units started once, in a private temporary
// folder and with every dialog answered silently, and the bridge from fuzz bytes to text.

#include "Exceptions.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

namespace zelvo::fuzz {

// Creates the application object (with AGui one that paints, on the offscreen platform) and runs
// the unit sequence once: program and documents folders in a temporary folder that goes with the
// process, dialogs recorded nowhere.
void StartUnits(bool AGui = false);

// The folder StartUnits made; the targets that write files keep them below it.
QString WorkFolder();

// Drops the in-memory log, which would otherwise grow with every run of a target that logs.
void ClearLog();

inline QByteArray Bytes(const uint8_t* AData, size_t ASize)
{
    return QByteArray(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
}

inline QString Utf8(const uint8_t* AData, size_t ASize)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(AData), static_cast<qsizetype>(ASize));
}

// Runs AWork and accepts the failures the code documents (its Exception hierarchy). A failed
// assertion is a programming error, not an answer to bad input: it goes on and ends the run.
template <class F> void Tolerate(F&& AWork)
{
    try {
        AWork();
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception&) {
    }
}

} // namespace zelvo::fuzz
