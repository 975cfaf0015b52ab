/*
 * Builds the day's workbook through the C library libxlsxwriter and then puts the finished file in
 * place. WriteSalesWorkbook gets the function table, TWorkbook owns the open workbook, and
 * FillSheet writes the cells through TSheetWriter. Failures the library reports for cells, the
 * filter and closing become an Exception, and unwinding then closes the workbook. The sheet's
 * layout rests on fixed column positions shared by the captions, the cell calls and the formulas.
 */
#include "SalesWorkbook.h"

#include "OnDemandLibrary.h"
#include "PlatformSystem.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTime>
#include <iterator>
#include <utility>
#include <xlsxwriter.h>

namespace zelvo {

namespace {

// libxlsxwriter is opened at the first workbook (TOnDemandLibrary), not at program start.
struct TXlsxWriterLibrary
{
    // Taking each type from the library's header lets the compiler check the calls although the
    // functions are only found at run time.
    decltype(&workbook_new_opt) workbookNewOpt;
    decltype(&workbook_add_worksheet) addWorksheet;
    decltype(&workbook_add_format) addFormat;
    decltype(&workbook_close) close;
    decltype(&format_set_bold) setBold;
    decltype(&format_set_num_format) setNumFormat;
    decltype(&worksheet_write_string) writeString;
    decltype(&worksheet_write_number) writeNumber;
    decltype(&worksheet_write_datetime) writeDatetime;
    decltype(&worksheet_write_formula_num) writeFormulaNum;
    decltype(&worksheet_set_column) setColumn;
    decltype(&worksheet_freeze_panes) freezePanes;
    decltype(&worksheet_autofilter) autofilter;
    decltype(&lxw_strerror) strerror;
};

const TXlsxWriterLibrary& XlsxWriter()
{
    return OnDemandTable<TXlsxWriterLibrary>(SystemLibrary("libxlsxwriter.so.4", "libxlsxwriter.dll"),
                                             [](const TOnDemandLibrary& xlsx, TXlsxWriterLibrary& table) {
                                                 // Each name must belong to the function whose type
                                                 // the member has; the compiler cannot compare a
                                                 // string with a type, and a mix-up would show only
                                                 // when the function is called.
                                                 xlsx.Bind(table.workbookNewOpt, "workbook_new_opt");
                                                 xlsx.Bind(table.addWorksheet, "workbook_add_worksheet");
                                                 xlsx.Bind(table.addFormat, "workbook_add_format");
                                                 xlsx.Bind(table.close, "workbook_close");
                                                 xlsx.Bind(table.setBold, "format_set_bold");
                                                 xlsx.Bind(table.setNumFormat, "format_set_num_format");
                                                 xlsx.Bind(table.writeString, "worksheet_write_string");
                                                 xlsx.Bind(table.writeNumber, "worksheet_write_number");
                                                 xlsx.Bind(table.writeDatetime, "worksheet_write_datetime");
                                                 xlsx.Bind(table.writeFormulaNum,
                                                           "worksheet_write_formula_num");
                                                 xlsx.Bind(table.setColumn, "worksheet_set_column");
                                                 xlsx.Bind(table.freezePanes, "worksheet_freeze_panes");
                                                 xlsx.Bind(table.autofilter, "worksheet_autofilter");
                                                 xlsx.Bind(table.strerror, "lxw_strerror");
                                             });
}

// The columns of the CSV, in its order, with a width in characters.
struct TColumn
{
    const char* Caption;
    double Width;
};
// The position here is the column in the sheet. FillSheet writes its cells by number and its
// formulas name the columns G and H, so inserting or moving an entry means changing those and
// KPriceColumn too.
const TColumn KColumns[] = {
    {"Datum", 11},   {"Uhrzeit", 9}, {"Ticketcode", 16},  {"Ticketart", 13},  {"Minuten", 9},
    {"Geräte", 8},   {"Preis", 12},  {"Druckstatus", 28}, {"Nachdrucke", 11}, {"Ticketart-Schlüssel", 19},
    {"Hotspot", 12}, {"Login", 12},
};
// Columns count from 0, so 6 is column G, the one the sum formulas add up.
constexpr lxw_col_t KPriceColumn = 6;
constexpr lxw_col_t KLastColumn = lxw_col_t(std::size(KColumns) - 1);

// The euro as German spreadsheets show it, "1.234,50 €", whatever the reader's own currency.
constexpr char KEuroFormat[] = "#,##0.00 [$€-407];-#,##0.00 [$€-407]";

// The open workbook; closing writes it. A workbook given up on a failure is closed all the same,
// which frees it, and its file is thrown away with the folder it was written in.
class TWorkbook
{
public:
    // The folder name is kept as a member because the options carry only a bare pointer to its
    // bytes; this way they live as long as the workbook. If creation fails, the constructor throws
    // with FBook still null, so there is nothing to close.
    TWorkbook(const TXlsxWriterLibrary& AApi, const QString& AFileName, const QString& ATempDir)
        : FApi(AApi), FTempDir(QFile::encodeName(ATempDir))
    {
        lxw_workbook_options options{};
        options.tmpdir = FTempDir.data();
        FBook = FApi.workbookNewOpt(QFile::encodeName(AFileName).constData(), &options);
        if (!FBook)
            throw Exception(QStringLiteral("the workbook cannot be created"));
    }
    // Reached with an open workbook only when Close was not called, as after an exception. The
    // result of closing is dropped here, since a destructor must not throw during unwinding.
    ~TWorkbook()
    {
        if (FBook)
            FApi.close(FBook);
    }
    // A copy would close the same workbook a second time.
    TWorkbook(const TWorkbook&) = delete;
    TWorkbook& operator=(const TWorkbook&) = delete;

    lxw_workbook* Book() const { return FBook; }

    // FBook is set to null before the result is looked at, because the library frees the workbook
    // even when writing fails. The destructor then has nothing left to close, also when this
    // throws. Book() gives null afterwards.
    void Close()
    {
        const lxw_error error = FApi.close(std::exchange(FBook, nullptr));
        if (error != LXW_NO_ERROR)
            throw Exception(QStringLiteral("the workbook cannot be written: ") +
                            QString::fromUtf8(FApi.strerror(error)));
    }

private:
    const TXlsxWriterLibrary& FApi;
    QByteArray FTempDir;
    lxw_workbook* FBook = nullptr;
};

// One cell after another; the first failure ends the workbook.
class TSheetWriter
{
public:
    // Owns neither the table nor the sheet; the sheet belongs to the workbook and is gone once
    // that is closed.
    TSheetWriter(const TXlsxWriterLibrary& AApi, lxw_worksheet* ASheet) : FApi(AApi), FSheet(ASheet) {}

    // Writes a text cell whatever the text begins with, so a code starting with "=" does not
    // become a formula. The UTF-8 bytes last until the call has returned.
    void Text(lxw_row_t ARow, lxw_col_t ACol, const QString& AText, lxw_format* AFormat = nullptr)
    {
        Check(FApi.writeString(FSheet, ARow, ACol, AText.toUtf8().constData(), AFormat), ARow, ACol);
    }
    void Number(lxw_row_t ARow, lxw_col_t ACol, double AValue, lxw_format* AFormat = nullptr)
    {
        Check(FApi.writeNumber(FSheet, ARow, ACol, AValue, AFormat), ARow, ACol);
    }
    void DateTime(lxw_row_t ARow, lxw_col_t ACol, lxw_datetime AValue, lxw_format* AFormat)
    {
        Check(FApi.writeDatetime(FSheet, ARow, ACol, &AValue, AFormat), ARow, ACol);
    }
    // The library does not calculate formulas. AValue is stored beside the formula as its result,
    // for programs that show a file without recalculating, so it has to equal what the formula
    // yields.
    void Formula(lxw_row_t ARow, lxw_col_t ACol, const QString& AFormula, double AValue, lxw_format* AFormat)
    {
        Check(FApi.writeFormulaNum(FSheet, ARow, ACol, AFormula.toUtf8().constData(), AFormat, AValue), ARow,
              ACol);
    }

private:
    // Rows and columns count from 0 in the calls but from 1 in the message: row 4, column 6 is
    // reported as "cell 5/7".
    void Check(lxw_error AError, lxw_row_t ARow, lxw_col_t ACol) const
    {
        if (AError != LXW_NO_ERROR)
            throw Exception(QStringLiteral("cell %1/%2 cannot be written: %3")
                                .arg(ARow + 1)
                                .arg(ACol + 1)
                                .arg(QString::fromUtf8(FApi.strerror(AError))));
    }

    const TXlsxWriterLibrary& FApi;
    lxw_worksheet* FSheet;
};

// Needs a day whose Sum has run: the total and the choice of formula come from its stored results,
// not from the rows written here.
void FillSheet(const TXlsxWriterLibrary& AApi, lxw_workbook* ABook, const TSalesDay& ADay)
{
    lxw_worksheet* sheet = AApi.addWorksheet(ABook, "Verkäufe");
    lxw_format* bold = AApi.addFormat(ABook);
    lxw_format* date = AApi.addFormat(ABook);
    lxw_format* time = AApi.addFormat(ABook);
    lxw_format* euro = AApi.addFormat(ABook);
    lxw_format* euroSum = AApi.addFormat(ABook);
    if (!sheet || !bold || !date || !time || !euro || !euroSum)
        throw Exception(QStringLiteral("the worksheet cannot be created"));
    AApi.setBold(bold);
    AApi.setNumFormat(date, "dd.mm.yyyy");
    AApi.setNumFormat(time, "hh:mm:ss");
    AApi.setNumFormat(euro, KEuroFormat);
    AApi.setNumFormat(euroSum, KEuroFormat);
    AApi.setBold(euroSum);

    TSheetWriter cells(AApi, sheet);
    for (lxw_col_t c = 0; c <= KLastColumn; ++c) {
        cells.Text(0, c, QString::fromUtf8(KColumns[c].Caption), bold);
        AApi.setColumn(sheet, c, c, KColumns[c].Width, nullptr);
    }
    // One date serves all rows; with the time left at zero the cell holds a whole day.
    const lxw_datetime day{ADay.Day.year(), ADay.Day.month(), ADay.Day.day(), 0, 0, 0};
    lxw_row_t row = 1;
    for (const TSale& sale : ADay.Sales) {
        // "yyyy-MM-dd HH:mm:ss.zzz": the time in whole seconds, as the page shows it.
        const QTime sold = QTime::fromString(sale.Sold.mid(11, 8), QStringLiteral("HH:mm:ss"));
        cells.DateTime(row, 0, day, date);
        // A date of zeros makes this a time of day without a date: 06:00:00 is stored as 0.25.
        cells.DateTime(row, 1, {0, 0, 0, sold.hour(), sold.minute(), double(sold.second())}, time);
        cells.Text(row, 2, SaleCodeText(sale));
        cells.Text(row, 3, SaleKindText(sale));
        cells.Number(row, 4, sale.Minutes);
        cells.Number(row, 5, sale.Devices);
        // From four fixed decimals to euro: 107700 becomes 10.77. The cast comes before the
        // division, which would otherwise cut off the cents.
        cells.Number(row, KPriceColumn, double(SaleAmount(sale)) / 10000, euro);
        cells.Text(row, 7, SalePrintStateText(sale));
        cells.Number(row, 8, sale.Reprints);
        cells.Text(row, 9, sale.KindKey);
        cells.Text(row, 10, sale.HotspotId);
        cells.Text(row, 11, sale.LogindataId);
        ++row;
    }
    // After the loop row is the 0-based row below the sales, which is also the 1-based number of
    // the last sale's row. Three sales fill sheet rows 2 to 4 and leave 4 here, giving G2:G4 in
    // the formula, while the total goes to sheet row 5.
    const lxw_row_t lastSale = row;
    cells.Text(row, 0, QStringLiteral("Gesamt"), bold);
    const double total = double(ADay.Total.Amount) / 10000;
    // A purchase of unknown outcome is listed, but as on the page not in the money.
    TSale unknown;
    // Outcome alone is enough, as SalePrintStateText returns before it reads another field.
    unknown.Outcome = TSaleOutcome::Unknown;
    // Column H was filled by the same function, so the criterion matches those cells exactly. With
    // four rows, one of them unknown, the formula reads =SUMIF(H2:H5,"<>beim Server
    // prüfen",G2:G5).
    const QString unknownState = SalePrintStateText(unknown);
    // An empty day has no range to sum; SUM(G2:G1) would take in its own cell.
    if (ADay.Sales.isEmpty())
        cells.Number(row, KPriceColumn, total, euroSum);
    else if (ADay.Unknown == 0)
        cells.Formula(row, KPriceColumn, QStringLiteral("=SUM(G2:G%1)").arg(lastSale), total, euroSum);
    else
        cells.Formula(row, KPriceColumn,
                      QStringLiteral("=SUMIF(H2:H%1,\"<>%2\",G2:G%1)").arg(lastSale).arg(unknownState), total,
                      euroSum);
    // The price column stays empty in this row, so no amount stands there that the total leaves
    // out.
    if (ADay.Unknown > 0) {
        ++row;
        cells.Text(row, 0, QStringLiteral("Ergebnis unbekannt"), bold);
        cells.Text(row, 3, SaleUnknownText(ADay.Unknown, ADay.UnknownTickets));
        cells.Text(row, 7, unknownState);
    }
    AApi.freezePanes(sheet, 1, 0);
    // Ends at the last sale, so filtering or sorting leaves the total row alone: with three sales
    // it covers rows 0 to 3, on an empty day just the header.
    if (const lxw_error error = AApi.autofilter(sheet, 0, 0, lastSale - 1, KLastColumn);
        error != LXW_NO_ERROR)
        throw Exception(QStringLiteral("the filter cannot be set: ") +
                        QString::fromUtf8(AApi.strerror(error)));
}

} // namespace

void WriteSalesWorkbook(const TSalesDay& ADay, const QString& AFileName)
{
    // Comes first, so a missing library raises its exception before a folder or file is made.
    const TXlsxWriterLibrary& api = XlsxWriter();
    // libxlsxwriter writes to a file name; the workbook is made in a private folder and then
    // saved as a whole, so a failure leaves an older file as it was.
    QTemporaryDir work;
    if (!work.isValid())
        throw Exception(QStringLiteral("no temporary folder: ") + work.errorString());
    const QString made = work.filePath(QStringLiteral("Verkaeufe.xlsx"));
    {
        // libxlsxwriter writes its numbers (cell values, column widths) with printf: under the
        // German locale 2.5 would go into the file as "2,5", which no spreadsheet reads.
        const TCNumbersOnThisThread numbers;
        // Declared after the number setting and therefore destroyed before it: even a workbook
        // closed by its destructor is still written with decimal points.
        TWorkbook book(api, made, work.path());
        FillSheet(api, book.Book(), ADay);
        // Closing here rather than in the destructor is what turns a write failure into an
        // exception, before the file is read back.
        book.Close();
    }
    // Declared after the temporary folder, so the file is closed before the folder is removed;
    // Windows does not delete open files.
    QFile in(made);
    if (!in.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("the workbook cannot be read back: ") + in.errorString());
    QSaveFile out(AFileName);
    // The order matters: commit runs only after a successful write, and without it QSaveFile
    // discards what it has written and leaves AFileName untouched.
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw Exception(out.errorString());
}

} // namespace zelvo
