#pragma once
#include <iosfwd>
#include <memory>
#include <string>
#include <thread>

#include "DemoWorld.h"
#include "platform/foundation/Guarded.h"

namespace testsupport {
class FakeRestService;
struct FakeRestRequest;
struct FakeRestReply;
}
class DemoPush;

// The product's REST paths over a DemoWorld, on a free loopback port, with
// the chat messages the app publishes taken from the broker and the server's
// pushes published through it. Every request goes to the log file; a path
// the world does not serve gets a JSON error and one console line naming it,
// so that whoever tries the app sees what is missing.
class DemoService {
public:
    struct Options {
        // The broker the app is sent to and the service publishes through;
        // port 0: no pushes.
        std::string brokerHost = "127.0.0.1";
        int brokerPort = 0;
        // Where each request is logged; empty: nowhere.
        std::string logPath;
        // Where unserved paths and refused pushes are named; null: nowhere.
        std::ostream* console = nullptr;
        // Every so many seconds a colleague writes in a group (0: never), so
        // that pushes arrive while the app is tried.
        double chatterSeconds = 0;
        // The REST port to listen on when it is free (0 or taken: any free
        // one), so that an address the app stored stays good.
        int port = 0;
    };

    DemoService(DemoWorld& world, Options options);
    ~DemoService();
    DemoService(const DemoService&) = delete;
    DemoService& operator=(const DemoService&) = delete;

    // Connects the push client to the broker (when one is given); false with
    // a reason when that fails. The REST paths answer from construction on.
    bool start(std::string& error);

    // "http://127.0.0.1:<port>/": the API base the profile hands the app.
    std::string baseUrl() const;
    DemoWorld::Endpoints endpoints() const { return endpoints_.get(); }

private:
    struct Routes;
    testsupport::FakeRestReply handle(const testsupport::FakeRestRequest& request);
    void receivePublished(const Json& payload);
    void log(const std::string& line);
    void tellConsole(const std::string& line);
    void chatterLoop();

    DemoWorld& world_;
    Options options_;
    // Known once the REST port is, which is after the first request could come.
    platform::Guarded<DemoWorld::Endpoints> endpoints_;
    std::unique_ptr<Routes> routes_;
    std::unique_ptr<DemoPush> push_;
    std::unique_ptr<testsupport::FakeRestService> service_;
    std::unique_ptr<std::thread> chatter_;
};
