// The server contract (docs/server-contract.md) walked against the reference server: every row of
// its table of requests is sent as written, with the values it names filled in, and the reply must
// have the row's status and match its body, so the document and the server cannot drift apart.

#include "OrvelUtils.h"
#include "RefServerFixture.h"
#include "ServerCrypto.h"
#include "WireForm.h"

#include <QDir>
#include <QFile>
#include <QTime>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>

namespace zelvo::refserver::test {
namespace {

// Reads the requests table out of the contract document and plays it row by row through one
// client, so the table doubles as the test script. ContractRows cuts the Markdown into rows,
// Target puts values in place of the <name> marks of a request, and ExpectBody turns the
// documented body into a pattern. FValues links the rows: what one reply yields, such as a session
// or a download, is what a later request sends. The rows therefore have to run in document order,
// and a value has to be given before it is used.
const std::string KArchive = "zelvo-2612141700.zip";

std::string SourceFile(const std::string& APath)
{
    return std::string(qgetenv("ZELVO_SOURCE_DIR")) + "/" + APath;
}

std::string DevKey()
{
    return SourceFile("scripts/test-services/dev-release-key.pem");
}

std::string ReadText(const std::string& AFile)
{
    QFile file(QString::fromStdString(AFile));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

struct TContractRow
{
    std::string Number;
    std::string Request; // "GET <target>"
    std::string Pragma;  // a protocol session the row sends instead of the current one
    int Status = 0;
    std::string Body;
};

// The cells of a table row; "\|" stays inside its cell.
std::vector<std::string> Cells(const std::string& ALine)
{
    std::vector<std::string> cells;
    std::string cell;
    // Starting at 1 skips the leading bar, and a cell is stored when its closing bar arrives, so
    // text behind the last bar is dropped: "| 7 | a\|b |" gives " 7 " and " a|b ".
    for (size_t i = 1; i < ALine.size(); ++i) {
        if (ALine[i] == '\\' && i + 1 < ALine.size() && ALine[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (ALine[i] == '|') {
            cells.push_back(cell);
            cell.clear();
        } else {
            cell += ALine[i];
        }
    }
    return cells;
}

// The code spans of a cell, in order.
std::vector<std::string> CodeSpans(const std::string& ACell)
{
    std::vector<std::string> spans;
    for (size_t open = ACell.find('`'); open != std::string::npos; open = ACell.find('`', open)) {
        const size_t close = ACell.find('`', open + 1);
        if (close == std::string::npos)
            break;
        spans.push_back(ACell.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return spans;
}

// Gives no rows when the heading is absent, which the test catches through its minimum row count.
// Columns are taken by position: 0 number, 2 request, 3 status, 4 body; column 1 is not read.
std::vector<TContractRow> ContractRows(const std::string& ADocument)
{
    std::vector<TContractRow> rows;
    const size_t section = ADocument.find("\n## The requests");
    if (section == std::string::npos)
        return rows;
    // If no further heading follows, end is npos and the count passed to substr exceeds the text,
    // so the section runs to the end of the document.
    const size_t end = ADocument.find("\n## ", section + 1);
    std::istringstream lines(ADocument.substr(section, end - section));
    for (std::string line; std::getline(lines, line);) {
        if (line.size() < 3 || line[0] != '|' || !std::isdigit(static_cast<unsigned char>(line[2])))
            continue;
        const auto cells = Cells(line);
        if (cells.size() < 5)
            continue;
        const auto request = CodeSpans(cells[2]);
        const auto body = CodeSpans(cells[4]);
        TContractRow row;
        row.Number = QString::fromStdString(cells[0]).trimmed().toStdString();
        row.Request = request.empty() ? std::string() : request[0];
        if (request.size() > 1 && request[1].rfind("Pragma: dssession=", 0) == 0)
            row.Pragma = request[1].substr(18);
        row.Status = std::atoi(cells[3].c_str());
        row.Body = body.empty() ? std::string() : body[0];
        rows.push_back(row);
    }
    return rows;
}

class ServerContract : public RefServerTest
{
protected:
    void SetUp() override
    {
        RefServerTest::SetUp();
        const QString updates = FDir->filePath("updates");
        QDir().mkpath(updates);
        FArchive = std::string("PK\x03\x04", 4) + "the archive's bytes as the server stores them";
        QFile archive(updates + "/" + QString::fromStdString(KArchive));
        ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
        archive.write(FArchive.data(), static_cast<qint64>(FArchive.size()));
        archive.close();
        // Requests that deviate from the program's wire form are refused outright.
        FServer->Configure("strict-wire", "1");
        FServer->Configure("updates-dir", updates.toStdString());
        FServer->Configure("offer-all", KArchive);
        FServer->Configure("sign-key", DevKey());
    }

    // The values the program fills into its requests; the time-bound pass phrase is made when used.
    std::string Known(const std::string& AName) const
    {
        // Six characters of seconds and milliseconds, 13:04:05.678 giving "05.678". The server
        // accepts the phrase for a short time around that stamp, so it is not kept in FValues.
        const QString stamp = QTime::currentTime().toString(QStringLiteral("ss.zzz"));
        if (AName == "sys-password")
            return MyEncode(stamp + GetSysPassPhrase(), false).toStdString();
        if (AName == "wrong-sys-password")
            return MyEncode(stamp + QStringLiteral("not-the-pass-phrase"), false).toStdString();
        if (const auto it = FValues.find(AName); it != FValues.end())
            return it->second;
        // Empty stands for a value not known yet; ExpectBody relies on it to choose between
        // comparing and capturing.
        return {};
    }

    // The row's target with every value filled in and encoded as the program encodes it.
    std::string Target(const TContractRow& ARow)
    {
        static const std::regex placeholder("<([^<>]+)>");
        std::string target;
        std::string rest = ARow.Request.substr(ARow.Request.find(' ') + 1);
        for (std::smatch m; std::regex_search(rest, m, placeholder); rest = m.suffix()) {
            const std::string value = Known(m[1]);
            EXPECT_FALSE(value.empty()) << "<" << m[1] << "> is used before any reply gave it";
            target += m.prefix().str();
            // A download is a full address; the search for "/" starts behind "://" so that the
            // path alone is sent. It is not encoded, because PercentEncode would turn its slashes
            // into %2F.
            if (m[1] == "download")
                target += value.substr(value.find('/', value.find("://") + 3));
            else
                target += PercentEncode(value);
        }
        return target + rest;
    }

    // Matches the reply body against the row's pattern and takes the values it gives.
    void ExpectBody(const TContractRow& ARow, const TReply& AReply)
    {
        if (ARow.Body == "<zip archive>") {
            EXPECT_EQ(AReply.Body, FArchive);
            return;
        }
        if (ARow.Body == "<signature>") {
            // The signed bytes are the version word taken from the file name followed by the
            // archive, so a signature does not fit the same archive under another version.
            const std::string version = UpdateVersionWord(KArchive);
            EXPECT_TRUE(VerifySignature(version + FArchive, AReply.Body, PublicKeyOf(DevKey())))
                << "the signature covers the version word " << version << " and the archive";
            return;
        }
        static const std::regex placeholder("<([^<>]+)>");
        std::string pattern;
        std::vector<std::string> captured;
        std::string rest = ARow.Body;
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        for (std::smatch m; std::regex_search(rest, m, placeholder); rest = m.suffix()) {
            // The fixed text is escaped to match literally, "[" becoming "\[". This also keeps
            // parentheses in it from opening groups, which would shift the numbering used below.
            pattern += std::regex_replace(m.prefix().str(), special, R"(\$&)");
            const std::string name = m[1];
            const std::string known = name == "*" ? std::string() : Known(name);
            if (!known.empty()) {
                pattern += std::regex_replace(known, special, R"(\$&)");
            } else {
                // A named value needs at least one character, so an empty one cannot be stored and
                // then pass for unknown, while "*" may match nothing. [\s\S] also covers line
                // breaks, which a dot does not.
                pattern += name == "*" ? R"(([\s\S]*?))" : R"(([\s\S]+?))";
                captured.push_back(name);
            }
        }
        pattern += std::regex_replace(rest, special, R"(\$&)");
        std::smatch m;
        // The pattern has to cover the whole reply, so the shortest-match groups stretch as far as
        // needed. A mismatch leaves this method but not the test: the row's values stay unset, and
        // a later row that needs them reports it.
        ASSERT_TRUE(std::regex_match(AReply.Body, m, std::regex(pattern))) << "reply: " << AReply.Body;
        // Group 0 is the whole match, so capture i sits in group i + 1; "*" takes up a group too
        // and is passed over when storing.
        for (size_t i = 0; i < captured.size(); ++i)
            if (captured[i] != "*")
                FValues[captured[i]] = m[i + 1];
    }

    std::string FArchive;
    std::map<std::string, std::string> FValues = {
        {"user", KDemoUser},
        {"md5", ClientPasswordDigest(KDemoPassword)},
        {"wrong-md5", ClientPasswordDigest("not-the-password")},
        {"uid", "7C2E9A41-5B3D-4F08-9E61-2D4A8B0C3F57"},
        {"stale", "a-session-the-server-never-issued"},
    };
};

TEST_F(ServerContract, EveryRequestOfTheDocumentGetsTheDocumentedReply)
{
    const std::string document = ReadText(SourceFile("docs/server-contract.md"));
    ASSERT_FALSE(document.empty()) << "docs/server-contract.md";
    const std::vector<TContractRow> rows = ContractRows(document);
    // Keeps a renamed heading or a changed table layout from passing as a test of no rows.
    ASSERT_GE(rows.size(), 10u) << "the table of requests";

    TWireClient client(FPort);
    for (const TContractRow& row : rows) {
        SCOPED_TRACE("row " + row.Number + ": " + row.Request);
        ASSERT_EQ(row.Request.rfind("GET ", 0), 0u) << "every request is a GET";
        const std::string target = Target(row);
        if (!row.Pragma.empty())
            client.ProtocolSession = Known(row.Pragma.substr(1, row.Pragma.size() - 2));
        // Taken before the request, so it tells what was sent and not what the reply brought.
        const bool hadSession = !client.ProtocolSession.empty();
        const TReply reply = client.Get(target);
        EXPECT_EQ(reply.Status, row.Status) << reply.Body;
        if (!hadSession && reply.Status == 200 && target.rfind("/datasnap/", 0) == 0) {
            EXPECT_EQ(reply.Pragma.rfind("dssession=", 0), 0u) << "the first reply issues a protocol session";
        }
        ExpectBody(row, reply);
    }
    // These values have to come out of replies, so a table that lost the row giving one fails here
    // even if no other row uses it.
    for (const char* value : {"session", "sys-session", "hotspot", "login", "kind", "code", "download"})
        EXPECT_FALSE(Known(value).empty()) << "no row gave <" << value << ">";
}

} // namespace
} // namespace zelvo::refserver::test
