// zelvo-refserver: serves until SIGINT or SIGTERM. The first line on stdout is
// "REFSERVER_PORT=<port>", the second "REFSERVER_URL=<base address>", so
// scripts and tests can start it on port 0 and read where it listens.

#include "RefServer.h"
#include "ServerCrypto.h"

#include <csignal>
#include <fstream>
#include <iostream>
#include <pthread.h>

namespace {

// "sign --key FILE ARCHIVE..." (writes ARCHIVE.sig, the raw 64-byte Ed25519
// signature of the archive's version word and bytes) and "pubkey --key FILE"
// (the Base64 public key).
int RunTool(const std::vector<std::string>& AArgs)
{
    using namespace zelvo::refserver;
    std::string key;
    std::vector<std::string> files;
    for (size_t i = 2; i < AArgs.size(); ++i) {
        if (AArgs[i] == "--key" && i + 1 < AArgs.size())
            key = AArgs[++i];
        else
            files.push_back(AArgs[i]);
    }
    if (key.empty())
        throw std::invalid_argument(AArgs[1] + " needs --key FILE");
    if (AArgs[1] == "pubkey") {
        std::cout << PublicKeyOf(key) << std::endl;
        return 0;
    }
    if (files.empty())
        throw std::invalid_argument("sign needs at least one archive");
    for (const std::string& file : files) {
        std::ofstream(file + ".sig", std::ios::binary | std::ios::trunc) << SignUpdate(key, file);
        std::cout << file << ".sig" << std::endl;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace zelvo::refserver;
    const std::vector<std::string> args(argv, argv + argc);
    try {
        if (args.size() > 1 && (args[1] == "sign" || args[1] == "pubkey"))
            return RunTool(args);
        if (args.size() > 1 && (args[1] == "--help" || args[1] == "-h")) {
            std::cout << TServerOptions::Usage();
            return 0;
        }
        // SIGINT and SIGTERM are blocked before the server's thread starts (it inherits the mask)
        // and taken by sigwait: a stop that comes while the server starts, or right after it
        // prints its port, ends it normally instead of killing it.
        sigset_t stopSignals;
        sigemptyset(&stopSignals);
        sigaddset(&stopSignals, SIGINT);
        sigaddset(&stopSignals, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
        TRefServer server(TServerOptions::FromArgs(args));
        const int port = server.Start();
        std::cout << "REFSERVER_PORT=" << port << "\nREFSERVER_URL=" << server.BaseUrl() << std::endl;
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "zelvo-refserver: " << e.what() << "\n";
        return 2;
    }
}
