// Text files of TStringTable: encodings, line ends and the column-name line.

#include "test_stringtable_support.h"

#include <QFile>
#include <QTemporaryDir>

using namespace zelvo;

namespace {

// Every test gets its own fixture object and with it a fresh temporary directory, which
// QTemporaryDir deletes again at the end. The tests put raw bytes on disk and load them, or save a
// table and read the raw bytes back, so encodings and line ends are compared exactly as they are
// stored.
class StringTableFiles : public ::testing::Test
{
protected:
    QString PathOf(const QString& AName) const { return FDir.filePath(AName); }

    // EXPECT is used here because ASSERT can't return from a function that has a result. When the
    // open fails, the failure is recorded and an empty array comes back.
    QByteArray ReadBytes(const QString& AName) const
    {
        QFile file(PathOf(AName));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // A failed ASSERT leaves just this helper, and the calling test runs on. The file is opened
    // without text mode, so line ends reach the disk unchanged, and it is closed when the helper
    // returns.
    void WriteBytes(const QString& AName, const QByteArray& ABytes) const
    {
        QFile file(PathOf(AName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ABytes);
    }

    QTemporaryDir FDir;
};

TEST_F(StringTableFiles, WritesAnsiWithCrLfAfterEveryLine)
{
    // The euro sign tells Windows-1252 from Latin-1: it is byte 0x80 in the first and has no place
    // in the second. With the flag false the column names stay out of the file.
    auto table = MakeTable("Name|Preis", {"Müller|5 €", "b|"});
    table->SaveToFile(PathOf("t.txt"), false);
    EXPECT_EQ(ReadBytes("t.txt"), QByteArray("M\xFCller|5 \x80\r\nb|\r\n"));
}

TEST_F(StringTableFiles, ColumnNameLineRoundTrip)
{
    auto table = MakeTable(R"(id|"a|b"|say "hi")", {"1|x|y", "2||"});
    table->SaveToFile(PathOf("t.txt"), true);
    // A name that holds the delimiter or a quote is put in quotes and its inner quotes are
    // doubled. The rows are written as they stand, including the empty cells of "2||".
    EXPECT_EQ(ReadBytes("t.txt"), QByteArray("id|\"a|b\"|\"say \"\"hi\"\"\"\r\n1|x|y\r\n2||\r\n"));
    EXPECT_EQ(table->ToStringList(), QStringList({"1|x|y", "2||"})) << "the name line is removed again";
    // MakeTable cleared the flag, so saving with the name line is what marks the table as changed.
    EXPECT_TRUE(table->HasChanged());

    TStringTable loaded;
    loaded.LoadFromFile(PathOf("t.txt"), true);
    EXPECT_EQ(loaded.Columns().ToStringList(), QStringList({"id", "a|b", R"(say "hi")"}));
    EXPECT_EQ(loaded.ToStringList(), QStringList({"1|x|y", "2||"}));
}

TEST_F(StringTableFiles, ByteOrderMarkDecidesEncodingAndIsWrittenBack)
{
    struct Case
    {
        const char* Name;
        QByteArray Bytes;
        QByteArray Mark;
    };
    // The two UTF-16 texts need an explicit length, since QByteArray would otherwise stop at the
    // first zero byte. Ten bytes are five code units: ä, the delimiter, the euro sign, the line
    // feed and z. The ansi case ends its line with a lone CR, which must split rows just as LF
    // does.
    const Case cases[] = {
        {"utf8", QByteArray("\xEF\xBB\xBF") + QString("ä|€\nz").toUtf8(), QByteArray("\xEF\xBB\xBF")},
        {"utf16le", QByteArray("\xFF\xFE", 2) + QByteArray("\xE4\0|\0\xAC\x20\n\0z\0", 10),
         QByteArray("\xFF\xFE")},
        {"utf16be", QByteArray("\xFE\xFF", 2) + QByteArray("\0\xE4\0|\x20\xAC\0\n\0z", 10),
         QByteArray("\xFE\xFF")},
        {"ansi", QByteArray("\xE4|\x80\rz"), QByteArray()},
    };
    for (const Case& c : cases) {
        WriteBytes(c.Name, c.Bytes);
        TStringTable table;
        table.LoadFromFile(PathOf(c.Name), false);
        EXPECT_EQ(table.ToStringList(), QStringList({"ä|€", "z"})) << c.Name;
        // The same table object saves over the file it was loaded from, so it has to remember the
        // encoding it found. The second table then shows that the written bytes still decode to
        // the same rows.
        table.SaveToFile(PathOf(c.Name), false);
        const QByteArray written = ReadBytes(c.Name);
        EXPECT_TRUE(c.Mark.isEmpty() ? !written.startsWith("\xEF\xBB\xBF") : written.startsWith(c.Mark))
            << c.Name;
        TStringTable again;
        again.LoadFromFile(PathOf(c.Name), false);
        EXPECT_EQ(again.ToStringList(), QStringList({"ä|€", "z"})) << c.Name;
    }
}

// Only the first mark tells the encoding; a second one is the text's first character
// (U+FEFF) and stays through any number of loads and saves.
TEST_F(StringTableFiles, OnlyTheFirstByteOrderMarkIsRemoved)
{
    // The literals are split before "a" because a is a hex digit and would be read as part of the
    // \x escape in front of it.
    const QByteArray files[] = {
        QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "a\r\n"),
        QByteArray("\xFF\xFE\xFF\xFE"
                   "a\0",
                   6),
        QByteArray("\xFE\xFF\xFE\xFF\0a", 6),
    };
    for (const QByteArray& bytes : files) {
        WriteBytes("t.txt", bytes);
        // The second round loads what the first one saved. If a save wrote one mark instead of
        // two, the U+FEFF in the text would be taken for the mark and be missing here.
        for (int round = 0; round < 2; ++round) {
            TStringTable table;
            table.LoadFromFile(PathOf("t.txt"), false);
            EXPECT_EQ(table.ToStringList(), QStringList({QStringLiteral("\uFEFFa")}))
                << bytes.toHex().constData();
            table.SaveToFile(PathOf("t.txt"), false);
        }
    }
}

TEST_F(StringTableFiles, LoadReplacesRowsAndFailsClearly)
{
    WriteBytes("empty.txt", QByteArray());
    auto table = MakeTable("a", {"old"});
    table->LoadFromFile(PathOf("empty.txt"), false);
    EXPECT_EQ(table->Count(), 0);
    // An empty file is a valid table without rows, but it has no first line to take column names
    // from, so asking for them raises an error.
    EXPECT_THROW(table->LoadFromFile(PathOf("empty.txt"), true), EListError);

    auto kept = MakeTable("a", {"old"});
    const QString error = ErrorOf([&] { kept->LoadFromFile(PathOf("missing.txt"), false); });
    EXPECT_TRUE(error.startsWith("Cannot open file")) << error.toStdString();
    // The old rows survive because a file that can't be opened must fail before the table is
    // cleared.
    EXPECT_EQ(kept->ToStringList(), QStringList({"old"}));
}

TEST_F(StringTableFiles, FailedSaveKeepsTheRowsWithoutTheNameLine)
{
    auto table = MakeTable("a|b", {"1|2"});
    // The name line is a row of the table for the time of the save, so it has to be taken out on
    // the error path too. Otherwise "a|b" would stay behind as data.
    const QString error = ErrorOf([&] { table->SaveToFile(PathOf("no/such/dir/t.txt"), true); });
    EXPECT_TRUE(error.startsWith("Cannot create file")) << error.toStdString();
    EXPECT_EQ(table->ToStringList(), QStringList({"1|2"}));
}

} // namespace
