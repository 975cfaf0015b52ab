#pragma once

// A reference server on an ephemeral loopback port, with demo data in a
// temporary SQLite file, and a client that sends the wire form the counter
// client sends: percent-encoded parameters, the four fixed headers and the
// protocol session in "Pragma".

#include "RefServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>
#include <vector>

namespace zelvo::refserver::test {

inline const std::string KDemoUser = "demo@zelvo.example";
inline const std::string KDemoPassword = "zelvo-demo";

inline const std::string KOpLogin = "661e0559-a653-478e-a2cd-3174a4479e04";
inline const std::string KOpCatalogue = "e18d5367-3a50-4907-80a6-53da0a5e87d9";
inline const std::string KOpBuy = "8bd77aaa-356d-4a0a-8e2b-6b9fa92b13c0";
inline const std::string KOpCheck = "fbe591ad-c394-4c0e-96c8-3abcea1740c3";
inline const std::string KOpCancel = "a68858c6-6041-412a-8ac2-688647227147";
inline const std::string KOpRemoteLog = "7861867f-a46d-4e8b-b4c3-1be4c5446c0a";
inline const std::string KOpVersionReport = "A4E566C2-F1B6-2751-795A-B21A7B54BC3B";

struct TReply
{
    int Status = 0;
    std::string Body;
    std::string Result; // result[0] of a 2xx reply
    std::string Error;  // "error" member of a failure reply
    std::string Pragma;
};

class TWireClient
{
public:
    explicit TWireClient(int APort);

    TReply Call(const std::string& AClass, const std::string& AMethod,
                const std::vector<std::string>& AParams);
    TReply Method(const std::string& AMethod, const std::vector<std::string>& AParams)
    {
        return Call("TServerMethods1", AMethod, AParams);
    }
    // A raw GET with the fixed headers (plus AExtra), the target sent as given.
    TReply Get(const std::string& ATarget, const httplib::Headers& AExtra = {}, bool AFixedHeaders = true);

    std::string ProtocolSession;

private:
    httplib::Client FClient;
};

class RefServerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Restarts the server with changed options (same database file).
    void Restart(TServerOptions AOptions);
    TServerOptions DefaultOptions() const;

    // An application session, logged in as the demo operator; fills the ids.
    std::string LoginDemo(TWireClient& AClient);
    // A system session for the serial uid; returns the whole "~" reply.
    TReply CreateSystemSession(TWireClient& AClient, const std::string& ASerialUid, int AShiftMs = 0);
    static std::string SessionOf(const std::string& ASystemReply);

    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TRefServer> FServer;
    int FPort = 0;
    std::string FHotspotId;
    std::string FLoginId;
};

// The members of a JSON object in order, each value as written ("null" for null).
std::vector<std::pair<std::string, std::string>> ObjectMembers(const std::string& AJson);
// The elements of a JSON array of objects, as ObjectMembers.
std::vector<std::vector<std::pair<std::string, std::string>>> ArrayOfObjects(const std::string& AJson);

} // namespace zelvo::refserver::test
