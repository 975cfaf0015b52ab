/*
 * Answers the inspection calls under /_refserver/ and hands out update archives with their
 * signatures. An inspection call is admitted by peer address, then one branch is chosen by method
 * and path; it writes JSON into a buffer that is sent at the end, while a failure returns early
 * with an error envelope. The request, session and login lists are guarded by FLock, so the
 * reports walk copies of them. Downloads stream the file piece by piece.
 */
#include "RefServer.h"
#include "ServerCrypto.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <httplib.h>
#include <memory>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace zelvo::refserver {

namespace {

using TWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void Text(TWriter& w, const std::string& AText)
{
    // The explicit length keeps a zero byte inside the text from cutting it short.
    w.String(AText.data(), static_cast<rapidjson::SizeType>(AText.size()));
}

void Member(TWriter& w, const char* AName, const std::string& AText)
{
    w.Key(AName);
    Text(w, AText);
}

bool IsLoopback(const std::string& AAddress)
{
    return AAddress == "::1" || AAddress.rfind("127.", 0) == 0 || AAddress.rfind("::ffff:127.", 0) == 0;
}

// Plain file names only: no folders, no "..", no hidden files.
bool IsSafeFileName(const std::string& AName)
{
    if (AName.empty() || AName.front() == '.' || AName.size() > 200)
        return false;
    // Both kinds of slash fail here, so the name stays a single path component. The cast matters
    // because isalnum is undefined for negative char values.
    return std::all_of(AName.begin(), AName.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
}

} // namespace

std::vector<TReceivedRequest> TRefServer::ReceivedRequests() const
{
    std::lock_guard lock(FLock);
    return {FRequests.begin(), FRequests.end()};
}

void TRefServer::ClearReceivedRequests()
{
    std::lock_guard lock(FLock);
    // Must run before clear(), while size() still tells how many entries go: a first number of 5
    // with 3 entries becomes 8.
    FFirstRequestNumber += FRequests.size();
    FRequests.clear();
}

std::vector<TSessionRecord> TRefServer::CreatedSessions() const
{
    std::lock_guard lock(FLock);
    return FSessionRecords;
}

std::vector<TLoginAttempt> TRefServer::LoginAttempts() const
{
    std::lock_guard lock(FLock);
    return FLoginAttempts;
}

void TRefServer::HandleInspection(const httplib::Request& AReq, httplib::Response& ARes)
{
    if (!IsLoopback(AReq.remote_addr)) {
        ARes.status = 403;
        return ARes.set_content(ErrorEnvelope("Inspection only from loopback"), "application/json");
    }
    rapidjson::StringBuffer buffer;
    TWriter w(buffer);
    const std::string& path = AReq.path;
    const bool get = AReq.method == "GET";

    if (get && path == "/_refserver/requests") {
        w.StartArray();
        for (const TReceivedRequest& r : ReceivedRequests()) {
            w.StartObject();
            Member(w, "method", r.Method);
            Member(w, "target", r.Target);
            w.Key("params");
            w.StartArray();
            for (const auto& p : r.Params)
                Text(w, p);
            w.EndArray();
            w.Key("headers");
            w.StartArray();
            // Headers are written as [name, value] pairs in an array, which keeps their order and
            // repeated names.
            for (const auto& [name, value] : r.Headers) {
                w.StartArray();
                Text(w, name);
                Text(w, value);
                w.EndArray();
            }
            w.EndArray();
            Member(w, "remote", r.Remote);
            w.Key("issues");
            w.StartArray();
            for (const auto& issue : r.Issues)
                Text(w, issue);
            w.EndArray();
            w.Key("status");
            w.Int(r.Status);
            w.EndObject();
        }
        w.EndArray();
    } else if (get && path == "/_refserver/logs") {
        w.StartArray();
        for (const TRemoteLogRecord& r : FStore->RemoteLog()) {
            w.StartObject();
            Member(w, "received", r.Received);
            Member(w, "serial", r.Serial);
            Member(w, "time", r.Time);
            Member(w, "type", r.Type);
            Member(w, "text", r.Text);
            Member(w, "record", r.Record);
            w.EndObject();
        }
        w.EndArray();
    } else if (get && path == "/_refserver/versions") {
        w.StartArray();
        for (const TVersionReport& r : FStore->VersionReports()) {
            w.StartObject();
            Member(w, "received", r.Received);
            Member(w, "version", r.Version);
            Member(w, "time", r.Time);
            Member(w, "serial", r.Serial);
            Member(w, "record", r.Record);
            w.EndObject();
        }
        w.EndArray();
    } else if (get && path == "/_refserver/sessions") {
        w.StartArray();
        for (const TSessionRecord& r : CreatedSessions()) {
            w.StartObject();
            Member(w, "kind", r.Kind);
            Member(w, "user", r.User);
            Member(w, "system", r.System);
            Member(w, "password_fingerprint", r.PasswordFingerprint);
            w.EndObject();
        }
        w.EndArray();
    } else if (get && path == "/_refserver/logins") {
        w.StartArray();
        for (const TLoginAttempt& r : LoginAttempts()) {
            w.StartObject();
            Member(w, "user", r.User);
            w.Key("ok");
            w.Bool(r.Ok);
            Member(w, "password_fingerprint", r.PasswordFingerprint);
            w.EndObject();
        }
        w.EndArray();
    } else if (!get && path == "/_refserver/requests/clear") {
        ClearReceivedRequests();
        w.String("ok");
    } else if (!get && path == "/_refserver/expire") {
        ExpireProtocolSessions();
        w.String("ok");
    } else if (!get && path == "/_refserver/redeem") {
        if (!FStore->RedeemTicket(AReq.get_param_value("code"))) {
            ARes.status = 404;
            return ARes.set_content(ErrorEnvelope("No such unredeemed ticket"), "application/json");
        }
        w.String("ok");
    } else if (!get && path == "/_refserver/config") {
        // Clearing first, so "fault-clear" with new values in one call works.
        try {
            for (const char* clear : {"offer-clear", "fault-clear"})
                if (AReq.has_param(clear))
                    Configure(clear, "");
            // Each remaining parameter goes through Configure on its own; the first that throws
            // ends the loop, so those after it are not applied.
            for (const auto& [name, value] : AReq.params)
                if (name != "offer-clear" && name != "fault-clear")
                    Configure(name, value);
        } catch (const std::exception& e) {
            ARes.status = 400;
            return ARes.set_content(ErrorEnvelope(e.what()), "application/json");
        }
        w.String("ok");
    } else {
        ARes.status = 404;
        return ARes.set_content(ErrorEnvelope("Unknown inspection call " + path), "application/json");
    }
    ARes.set_content(buffer.GetString(), "application/json");
}

void TRefServer::HandleDownload(const httplib::Request& AReq, httplib::Response& ARes)
{
    // One copy serves the whole download, so a configuration call in the meantime doesn't change
    // the folder or the cut.
    const TServerOptions options = Options();
    const std::string name = AReq.matches[1];
    Trace("download " + name);
    namespace fs = std::filesystem;
    // The name has to be checked before it is joined below: an absolute right side would replace
    // the folder.
    if (options.UpdatesDir.empty() || !IsSafeFileName(name)) {
        ARes.status = 404;
        return;
    }
    const fs::path file = fs::path(options.UpdatesDir) / name;
    std::error_code error;
    // The length test keeps size() - 4 from wrapping below zero. For "zelvo-2612141700.zip.sig"
    // the archive is "zelvo-2612141700.zip".
    const bool isSignature = name.size() > 4 && name.compare(name.size() - 4, 4, ".sig") == 0;
    if (isSignature && !fs::is_regular_file(file, error)) {
        // Without a signature file the development key (when given) signs on demand.
        const fs::path archive = fs::path(options.UpdatesDir) / name.substr(0, name.size() - 4);
        if (options.SignKey.empty() || !fs::is_regular_file(archive, error)) {
            ARes.status = 404;
            return;
        }
        try {
            // SignUpdate takes the version word from the archive's name, so a name without one of
            // 10 characters throws and ends as status 500.
            ARes.set_content(SignUpdate(options.SignKey, archive.string()), "application/octet-stream");
        } catch (const std::exception& e) {
            ARes.status = 500;
            ARes.set_content(e.what(), "text/plain");
        }
        return;
    }
    if (!fs::is_regular_file(file, error)) {
        ARes.status = 404;
        return;
    }
    const auto size = static_cast<size_t>(fs::file_size(file, error));
    const long long cut = options.Faults.DownloadCut;
    // The provider runs after this method has returned, so it must own the stream; the shared
    // pointer also keeps the lambda copyable, which a captured ifstream would not.
    auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
    // The full size is announced even when a cut is set, so the client can tell that bytes are
    // missing.
    ARes.set_content_provider(
        size, isSignature ? "application/octet-stream" : "application/zip",
        [stream, cut](size_t offset, size_t length, httplib::DataSink& sink) {
            if (cut >= 0 && offset >= static_cast<size_t>(cut))
                return false; // breaks the connection half way, as a failing network would
            char chunk[16384];
            // With a cut of 20000 and enough length left, the calls send 16384 and then 3616
            // bytes, and the one at offset 20000 returns false.
            size_t wanted = std::min(length, sizeof chunk);
            if (cut >= 0)
                wanted = std::min(wanted, static_cast<size_t>(cut) - offset);
            // Seeks on each call because the offset is the caller's and need not follow the last
            // read, as with a range request.
            stream->seekg(static_cast<std::streamoff>(offset));
            stream->read(chunk, static_cast<std::streamsize>(wanted));
            const auto got = static_cast<size_t>(stream->gcount());
            // Reading nothing, for instance because the file has shrunk, ends the transfer instead
            // of having the same offset asked for again.
            return got > 0 && sink.write(chunk, got);
        });
}

} // namespace zelvo::refserver
