// TThreadStringTable: locking between threads and its own name=value helpers.

#include "OrvelFMXUtils.h"
#include "test_stringtable_support.h"

#include <QSet>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <thread>

using namespace zelvo;

namespace {

// True when another thread can take the table's lock right now. The helper
// thread is detached only when it does not get the lock, so that a lock that is
// never freed fails the test instead of hanging it; otherwise it has ended
// before the test goes on.
bool LockIsFree(TThreadStringTable& ATable)
{
    // A detached helper can outlive this call, so the promise is shared: the lambda's copy keeps
    // it alive for a late set_value.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    std::thread helper([&ATable, done] {
        ATable.LockList();
        ATable.UnlockList();
        done->set_value();
    });
    const bool free = result.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    if (free)
        helper.join();
    else
        helper.detach();
    return free;
}

TEST(ThreadTable, TwoThreadsAppendingLoseNoRow)
{
    TThreadStringTable table;
    auto append = [&](const QString& APrefix) {
        for (int i = 0; i < 1000; ++i)
            table.Add(APrefix + QString::number(i));
    };
    // The prefixes keep the rows apart, a0 to a999 and b0 to b999, so 2000 different texts are
    // expected.
    std::thread first(append, QStringLiteral("a"));
    std::thread second(append, QStringLiteral("b"));
    first.join();
    second.join();
    ASSERT_EQ(table.Count(), 2000);
    const QStringList rows = table.AsTable()->ToStringList();
    // The count alone would miss a row stored twice in place of another; the set of distinct texts
    // catches that.
    EXPECT_EQ(QSet<QString>(rows.begin(), rows.end()).size(), 2000);
    EXPECT_TRUE(table.HasChanged());
}

TEST(ThreadTable, HolderReentersAndOthersWaitForUnlock)
{
    TThreadStringTable table;
    TStringTable* inner = table.LockList();
    EXPECT_EQ(inner, table.AsTable());
    EXPECT_TRUE(table.Locked());
    table.Add("own");
    EXPECT_EQ(table.Count(), 1) << "the holder is not blocked by its own lock";

    std::atomic<bool> added{false};
    std::thread other([&] {
        table.Add("other");
        added = true;
    });
    // The pause gives the other thread time to reach Add. With a working lock its length cannot
    // fail the test, a short one merely checks less.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(added.load()) << "another thread must wait for UnlockList";
    EXPECT_EQ(inner->Count(), 1);
    // The unlock has to come before join, or the other thread would wait in Add while this one
    // waits for it.
    table.UnlockList();
    other.join();
    EXPECT_TRUE(added.load());
    EXPECT_EQ(table.Count(), 2);
    EXPECT_FALSE(table.Locked());
}

TEST(ThreadTable, InnerErrorsPassThroughAndReleaseTheLock)
{
    TThreadStringTable table("a|b");
    EXPECT_EQ(ErrorOf([&] { table.GetCell(0, 0); }), "List index out of bounds (0)");
    EXPECT_EQ(ErrorOf([&] { table.SetCellByIndex("1", "a", "x"); }), "No Indexfield defined.");
    // The lock is reentrant, so the throwing thread could take it again even if it were still
    // held. Only a second thread can show that the error path released it.
    EXPECT_TRUE(LockIsFree(table));
}

TEST(ThreadTable, NoLockIsTakenWhileTheApplicationTerminates)
{
    TThreadStringTable table;
    SetTerminating(true);
    table.LockList();
    EXPECT_FALSE(table.Locked());
    // The result is kept until the terminating flag is cleared again, because the flag is global
    // and would change locking for the code that follows.
    const bool free = LockIsFree(table);
    SetTerminating(false);
    EXPECT_TRUE(free);
    EXPECT_TRUE(LockIsFree(table)) << "the lock was never taken";
}

TEST(ThreadTable, IncAndDecValue)
{
    TThreadStringTable table;
    // A missing name starts from 0, so the first call adds the row ErrorCount=1. Later calls find
    // it without regard to case and rewrite the name in the caller's spelling; 2 minus 5 gives -3,
    // so there is no floor at zero.
    table.IncValue("ErrorCount");
    EXPECT_EQ(table.Text(), "ErrorCount=1\r\n");
    table.IncValue("errorcount");
    EXPECT_EQ(table.GetStrings(0), "errorcount=2");
    table.DecValue("ErrorCount", 5);
    EXPECT_EQ(table.GetStrings(0), "ErrorCount=-3");
    table.Add("empty=");
    // An empty value counts as 0, unlike text that is no number, which raises EConvertError and
    // leaves the row as it was.
    table.IncValue("empty", 4);
    EXPECT_EQ(table.GetStrings(1), "empty=4");

    table.Add("x=abc");
    EXPECT_THROW(table.IncValue("x"), EConvertError);
    EXPECT_THROW(table.DecValue("X"), EConvertError);
    EXPECT_EQ(table.GetValues("x"), "abc");
    EXPECT_TRUE(LockIsFree(table));
}

TEST(ThreadTable, NameValueHelpers)
{
    TThreadStringTable table("name|value");
    table.Add("a|1");
    EXPECT_EQ(table.TransformNameValue(0), "name=a\r\nvalue=1");
    EXPECT_EQ(table.GetColumnNames(), "name|value");
    // Quotes let a column name contain the delimiter: this defines two columns, x and y|z, and
    // GetColumnNames puts the quotes back.
    table.DefineColumns(R"(x|"y|z")");
    EXPECT_EQ(table.GetColumnNames(), R"(x|"y|z")");

    table.SetValues("k", "1");
    table.SetValues("K2", "2");
    // Names are matched without regard to case, so k2 removes K2=2; deleting an unknown name
    // changes nothing.
    table.DeleteByName("k2");
    table.DeleteByName("none");
    EXPECT_EQ(table.AsTable()->ToStringList(), QStringList({"a|1", "k=1"}));

    table.SetTag(7);
    table.SetTagString("saved");
    EXPECT_EQ(table.Tag(), 7);
    EXPECT_EQ(table.TagString(), "saved");
}

} // namespace
