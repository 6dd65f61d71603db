#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace testsupport {

// An HTTP server on 127.0.0.1 and a free port that answers every request
// with the bytes of a prepared reply up to a cut and then closes the
// connection: a reply broken off anywhere, as a dying network leaves it. The
// reply is written by the test as it goes on the wire (status line, headers,
// framing), so any framing can be cut.
//
//     CutReplyServer server;
//     server.serve(CutReplyServer::closeDelimited(body), 1000);
class CutReplyServer {
public:
    static constexpr std::size_t kWhole = std::string::npos;

    CutReplyServer();
    // Stops at once and closes every connection.
    ~CutReplyServer();
    CutReplyServer(const CutReplyServer&) = delete;
    CutReplyServer& operator=(const CutReplyServer&) = delete;

    bool isRunning() const;
    int port() const;
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(std::string_view path) const;
    // What every request gets from now on: the reply's first `cut` bytes.
    void serve(std::string reply, std::size_t cut = kWhole);
    // Requests answered so far.
    int requests() const;

    // A 200 reply in each framing: ended by closing the connection, with a
    // Content-Length, or in chunks of `chunk` bytes.
    static std::string closeDelimited(const std::string& body);
    static std::string withLength(const std::string& body);
    static std::string chunked(const std::string& body, std::size_t chunk = 4096);
    // Where the headers of such a reply end (the first body byte).
    static std::size_t headerEnd(const std::string& reply);

private:
    struct State;
    std::shared_ptr<State> d_;
};

} // namespace testsupport
