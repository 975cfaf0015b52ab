/*
 * Checks the settings and variables that the program keeps as text. Settings are rows of stIni, or
 * entries of a QSettings object while IniFile points to one; variables are name=value rows of
 * stVar. The typed setters turn numbers and Booleans into text, and the typed getters convert back
 * and decide what an empty, missing or malformed value means. All three stores are global, so the
 * fixture fills them before each test and empties them afterwards.
 */
#include "Exceptions.h"
#include "OrvelClasses.h"
#include "OrvelFileUtils.h"
#include "OrvelUtils.h"
#include "OrvelUtilsSettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace zelvo;

namespace {

// stIni as the data module loads it: columns name|value|meta, rows in table order.
class UtilsSettings : public ::testing::Test
{
protected:
    // Tests address these rows by position: proxy.host is row 1, app.serial.uid row 4, and there
    // are five in all. New rows belong at the end, and the count in the refusal test has to
    // follow.
    void SetUp() override
    {
        stIni->Clear();
        stIni->DefineColumns(QStringLiteral("name|value|meta"));
        stIni->Add(QStringLiteral("app.name|Zelvo|"));
        stIni->Add(QStringLiteral("proxy.host|proxy.local|"));
        stIni->Add(QStringLiteral("app.left||"));
        stIni->Add(QStringLiteral("report.preview|1|"));
        stIni->Add(QStringLiteral("app.serial.uid|abc|readonly=1"));
        // Filling the table marks it as changed; the flag is reset so that tests see only what
        // their own calls do.
        stIni->SetHasChanged(false);
        stVar->Clear();
    }
    void TearDown() override
    {
        stIni->Clear();
        stIni->DefineColumns(QString());
        stVar->Clear();
        // IniFile may point to a QSettings object on the stack of the finished test, so the
        // pointer must not survive it.
        IniFile = nullptr;
    }
};

TEST_F(UtilsSettings, KeysIgnoreCaseAndSurroundingBlanks)
{
    EXPECT_EQ(GetIni(QStringLiteral("proxy.Host"), QString()), QStringLiteral("proxy.local"));
    EXPECT_EQ(GetIni(QStringLiteral(" proxy.host"), QString()), QStringLiteral("proxy.local"));
    EXPECT_EQ(GetIni(QStringLiteral("no.such.key"), QStringLiteral("dflt")), QStringLiteral("dflt"));
    // A row with an empty value is not missing.
    EXPECT_EQ(GetIni(QStringLiteral("app.left"), QStringLiteral("dflt")), QString());
}

TEST_F(UtilsSettings, SetIniChangesTheRowOrAddsOne)
{
    SetIni(QStringLiteral("PROXY.HOST"), QStringLiteral("other"));
    // The key is found without regard to case, but the row keeps its own spelling of the name.
    EXPECT_EQ(stIni->GetStrings(1), QStringLiteral("proxy.host|other|"));
    EXPECT_TRUE(stIni->HasChanged());

    const int before = stIni->Count();
    SetIni(QStringLiteral("app.top"), 120);
    ASSERT_EQ(stIni->Count(), before + 1);
    // A new row gets the number as text and an empty meta cell, so it has all three columns.
    EXPECT_EQ(stIni->GetStrings(before), QStringLiteral("app.top|120|"));
    // The meta column of existing rows is carried along untouched.
    SetIni(QStringLiteral("app.serial.uid"), QStringLiteral("xyz"));
    EXPECT_EQ(stIni->GetStrings(4), QStringLiteral("app.serial.uid|xyz|readonly=1"));
}

// Typed texts (proxy host and user, the login user) reach SetIni: a value that would spill into
// the row's other cells is refused and the row stays whole; everything else is stored as given.
TEST_F(UtilsSettings, ValuesThatWouldSplitTheRowAreRefused)
{
    const struct
    {
        const char* name;
        QString value;
    } refused[] = {
        {"bar", QStringLiteral("user|admin")},
        {"lone bar", QStringLiteral("|")},
        {"line feed", QStringLiteral("proxy\nhost")},
        {"carriage return", QStringLiteral("proxy\rhost")},
        {"both", QStringLiteral("\r\n")},
    };
    // Both paths are tried: proxy.host exists and would be changed, proxy.username does not and
    // would be added. Row, count and changed flag show that the refusal comes before anything is
    // written.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsStorableIniValue(c.value));
        EXPECT_THROW(SetIni(QStringLiteral("proxy.host"), c.value), Exception);
        EXPECT_THROW(SetIni(QStringLiteral("proxy.username"), c.value), Exception);
        EXPECT_EQ(stIni->GetStrings(1), QStringLiteral("proxy.host|proxy.local|"));
        EXPECT_EQ(stIni->Count(), 5);
        EXPECT_FALSE(stIni->HasChanged());
    }
    // The tilde, quotes and tabs do not separate cells, so they pass unchanged. The empty string
    // is stored as a value and read back as such, not replaced by the default.
    for (const QString& value : {QStringLiteral("a~b"), QStringLiteral("ä=ö;\"x\"\t"), QString()}) {
        SetIni(QStringLiteral("proxy.host"), value);
        EXPECT_EQ(GetIni(QStringLiteral("proxy.host"), QStringLiteral("dflt")), value);
        EXPECT_EQ(stIni->GetCellByName(1, QStringLiteral("meta")), QString());
    }
}

// C++ prefers the built-in conversion from a char pointer to bool over building a QString, so
// without an overload for literals both calls would store 1.
TEST_F(UtilsSettings, TextLiteralsAreStoredAsText)
{
    // A string literal must not turn into the Boolean overload.
    SetIni(QStringLiteral("report.template.user"), "report01.fr3");
    EXPECT_EQ(GetIni(QStringLiteral("report.template.user"), QString()), QStringLiteral("report01.fr3"));
    SetVar(QStringLiteral("HotspotName"), "Cafe");
    EXPECT_EQ(GetVar(QStringLiteral("HotspotName")), QStringLiteral("Cafe"));
}

TEST_F(UtilsSettings, Booleans)
{
    SetIni(QStringLiteral("report.preview"), false);
    EXPECT_EQ(GetIni(QStringLiteral("report.preview"), QString()), QStringLiteral("0"));
    EXPECT_FALSE(GetIniBool(QStringLiteral("report.preview")));
    SetIni(QStringLiteral("report.preview"), true);
    EXPECT_EQ(GetIni(QStringLiteral("report.preview"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(GetIniBool(QStringLiteral("report.preview")));
    EXPECT_FALSE(GetIniBool(QStringLiteral("missing.key")));
    SetIni(QStringLiteral("report.preview"), QStringLiteral("true"));
    // The word true is no Boolean here: stored as text it raises an error and is not read as
    // false.
    EXPECT_THROW(GetIniBool(QStringLiteral("report.preview")), Exception);
}

TEST_F(UtilsSettings, Integers)
{
    // For integers an empty value gives the default, while GetIni returns the empty text for the
    // same row. Text that is no number, such as 12px, raises an error and does not fall back to
    // the default.
    EXPECT_EQ(GetIniInt(QStringLiteral("app.left"), 7), 7);
    EXPECT_EQ(GetIniInt(QStringLiteral("missing"), -1), -1);
    SetIni(QStringLiteral("app.left"), -250);
    EXPECT_EQ(GetIniInt(QStringLiteral("app.left"), 0), -250);
    SetIni(QStringLiteral("app.left"), QStringLiteral("12px"));
    EXPECT_THROW(GetIniInt(QStringLiteral("app.left"), 0), EConvertError);
}

TEST_F(UtilsSettings, ReadingBeforeLoadingIsAProgrammingError)
{
    // Two states count as not loaded. Without rows GetIni fails an assertion; without columns
    // SetIni cannot find the name column and gets -1 as its position, which the message shows.
    stIni->Clear();
    EXPECT_THROW(GetIni(QStringLiteral("app.name"), QString()), EAssertionFailed);
    stIni->DefineColumns(QString());
    try {
        SetIni(QStringLiteral("app.name"), QStringLiteral("x"));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("IndexOfByColumn:Invalid ACol(-1)"));
    }
}

TEST_F(UtilsSettings, IniFileTakesOverWhenSet)
{
    // The folder is declared first and thus destroyed last, after QSettings has written its
    // pending values on destruction.
    QTemporaryDir dir;
    QSettings ini(dir.filePath(QStringLiteral("x.ini")), QSettings::IniFormat);
    IniFile = &ini;
    SetIni(QStringLiteral("proxy.port"), 3128);
    // Keys go into the group general, with their dots kept.
    EXPECT_EQ(ini.value(QStringLiteral("general/proxy.port")).toString(), QStringLiteral("3128"));
    EXPECT_EQ(GetIniInt(QStringLiteral("proxy.port"), 0), 3128);
    // While IniFile is set the table is not consulted, not even for a key missing in the file:
    // proxy.host has a row, yet the default comes back.
    EXPECT_EQ(GetIni(QStringLiteral("proxy.host"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(stIni->GetStrings(1), QStringLiteral("proxy.host|proxy.local|"));
}

TEST_F(UtilsSettings, Variables)
{
    SetVar(QStringLiteral("HotspotId"), 42);
    EXPECT_EQ(GetVar(QStringLiteral("hotspotid")), QStringLiteral("42"));
    SetVar(QStringLiteral("HOTSPOTID"), QStringLiteral("43"));
    // The second spelling replaces the row of the first, so there is one variable and not two.
    EXPECT_EQ(stVar->Count(), 1);
    EXPECT_EQ(GetVar(QStringLiteral("HotspotId")), QStringLiteral("43"));

    SetVar(QStringLiteral("HotspotId"), QString());
    // Setting an empty value removes the row, so an empty variable and one that was never set read
    // the same.
    EXPECT_EQ(stVar->Count(), 0);
    SetVarTrue(QStringLiteral("flag"));
    EXPECT_EQ(GetVar(QStringLiteral("flag")), QStringLiteral("1"));
    ClearVar(QStringLiteral("flag"));
    EXPECT_EQ(stVar->IndexOfName(QStringLiteral("flag")), -1);
    EXPECT_EQ(GetVar(QStringLiteral("never.set")), QString());

    SetTempVar(QStringLiteral("SaveData"), QStringLiteral("1"));
    // Temporary variables live in the same table, told apart only by the prefix Z_ before their
    // name.
    EXPECT_EQ(GetVar(QStringLiteral("Z_SaveData")), QStringLiteral("1"));
}

TEST_F(UtilsSettings, VariableTruth)
{
    // False is a short list: 0, the empty text, null and a pair of single quotes. The other texts
    // count as true, even x and -1. Unlike GetIniBool, nothing here raises an error. The empty
    // case also covers a missing variable, because SetVar deletes the row.
    const struct
    {
        const char* Value;
        bool Expected;
    } cases[] = {{"1", true},  {"-1", true}, {"yes", true},   {"x", true},  {"2", true},
                 {"0", false}, {"", false},  {"null", false}, {"''", false}};
    for (const auto& c : cases) {
        SetVar(QStringLiteral("DirDevel"), QString::fromUtf8(c.Value));
        EXPECT_EQ(GetVarBool(QStringLiteral("DirDevel")), c.Expected) << c.Value;
    }
}

} // namespace
