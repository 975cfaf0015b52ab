#pragma once

#include "Exceptions.h"
#include "OrvelClasses.h"

#include <gtest/gtest.h>

// Runs AWork and returns the message of the zelvo::Exception it raises, or
// "<no error>" when it returns normally.
template <class F> QString ErrorOf(F&& AWork)
{
    try {
        AWork();
    } catch (const zelvo::Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

// A table with the given rows, each a row text.
inline std::unique_ptr<zelvo::TStringTable> MakeTable(const QString& ACols, const QStringList& ARows)
{
    auto table = std::make_unique<zelvo::TStringTable>(ACols);
    table->AddStrings(ARows);
    table->SetHasChanged(false);
    return table;
}

inline void PrintTo(const QString& S, std::ostream* os)
{
    *os << '"' << S.toStdString() << '"';
}
