#pragma once

// The sales CSV read back as a German spreadsheet reads it.

#include <QList>
#include <QString>
#include <QStringList>

namespace zelvo::test {

// A CSV file as a German spreadsheet reads it: ";" between fields, fields in
// double quotes may hold ";" and doubled quotes.
inline QList<QStringList> ParseCsv(const QString& AText)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (quoted) {
            if (c == u'"' && i + 1 < AText.size() && AText[i + 1] == u'"')
                field += AText[++i];
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u';') {
            row.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') {
            row.append(field);
            rows.append(row);
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

inline qint64 CentsOf(const QString& AGermanNumber)
{
    const QStringList parts = AGermanNumber.split(u',');
    return parts.size() == 2 && parts[1].size() == 2 ? parts[0].toLongLong() * 100 + parts[1].toLongLong()
                                                     : -1;
}

} // namespace zelvo::test
