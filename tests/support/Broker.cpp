/*
 * Runs a mosquitto process for a test, from its temporary folder to its end. The constructor makes
 * the folder and tries several ports; startOnce() writes the configuration, launches the program
 * and polls until it exits, accepts a connection or runs out of time. A positive pid_ means a
 * child still to be reaped, which stop() and restart() rely on. The folder outlives a stop, so
 * restart() can reuse the password file and log() can still be read.
 */
#include "support/Broker.h"

#include <vector>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace testsupport {

namespace {

// Each attempt asks for a new port, since another process may have taken the last one.
constexpr int kStartAttempts = 5;
constexpr auto kReadyTimeout = std::chrono::seconds(10);
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kPollStep = std::chrono::milliseconds(10);

// Gives the first executable match, or an empty string when accounts cannot be set up.
std::string passwdTool()
{
    for (const char* dir : { "/usr/bin", "/usr/local/bin", "/usr/sbin" }) {
        std::string p = std::string(dir) + "/mosquitto_passwd";
        if (::access(p.c_str(), X_OK) == 0)
            return p;
    }
    return {};
}

// A port the kernel just handed out; another process may still take it before
// the broker binds it, which start() handles by trying again.
int freeLoopbackPort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // The port stays zero, which asks the kernel to choose one; getsockname() then tells which. A
    // result of 0 means failure.
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

bool acceptsConnections(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A completed TCP connection is enough; no MQTT is spoken.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Runs a program to its end; true when it exited with 0.
bool runTool(const std::vector<std::string>& args, const std::string& outputFile)
{
    std::vector<char*> argv;
    // The pointers refer to the strings in args, so args must outlive the call; the list has to
    // end with a null.
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    // A signal can interrupt the wait. Giving up then would leave the child unreaped, and the zero
    // in status would read as success.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Starts the program in a process group of its own that the kernel ends
// (SIGTERM) when the calling thread ends. posix_spawn cannot ask for the
// parent-death signal, so this forks; between fork and exec the child calls
// only async-signal-safe functions.
pid_t spawnTiedToThisThread(const std::vector<char*>& argv, const std::string& output)
{
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    // The parent and a failed fork (-1) both leave here; only the child goes on.
    if (pid != 0)
        return pid;
    ::setpgid(0, 0);
    // The caller may block the stop signals to wait for them itself; the
    // broker must get them.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // The parent may have ended before prctl() took effect, and then no signal would come; a
    // changed parent id shows this and the child gives up.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != parent)
        ::_exit(127);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
        ::_exit(127);
    ::execve(argv[0], argv.data(), environ);
    ::_exit(127);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

bool Broker::supportsPasswords()
{
    return !passwdTool().empty();
}

Broker::Broker()
    : Broker(Options {})
{
}

Broker::Broker(Options options)
{
    std::string pattern = (fs::temp_directory_path() / "quorbel-broker-XXXXXX").string();
    // mkdtemp() fills in the XXXXXX in place, so pattern then holds the real folder name.
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot create a folder for the broker";
        return;
    }
    dir_ = pattern;
    // Copied on its own because the rest is taken only when the account can be set up; otherwise
    // the name stays empty and the broker allows anonymous access.
    options_.endWithThisThread = options.endWithThisThread;
    if (!options.username.empty() && !options.password.empty() && supportsPasswords())
        options_ = std::move(options);
    for (int attempt = 0; attempt < kStartAttempts && !isRunning(); ++attempt) {
        // Drops the error of a failed earlier attempt, so error() is empty after a late success.
        if (startOnce(freeLoopbackPort()))
            error_.clear();
    }
}

bool Broker::restart()
{
    if (isRunning())
        return true;
    if (port_ == 0 || dir_.empty())
        return false;
    // Tried once and on the old port, as the clients would not know a new one.
    if (!startOnce(port_))
        return false;
    error_.clear();
    return true;
}

Broker::~Broker()
{
    // The broker keeps its log in the folder, so it has to end before the folder is removed.
    stop();
    if (!dir_.empty()) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
}

bool Broker::startOnce(int port)
{
    const Options& options = options_;
    port_ = port;
    if (port_ == 0) {
        error_ = "no free loopback port";
        return false;
    }
    std::string conf = dir_ + "/mosquitto.conf";
    std::string logFile = dir_ + "/mosquitto.log";
    {
        // The inner scope closes the file, so its text is written out before the broker starts and
        // reads it.
        std::ofstream out(conf, std::ios::trunc);
        out << "listener " << port_ << " 127.0.0.1\n"
            << "persistence false\n"
            << "log_dest file " << logFile << "\n"
            << "log_type all\n";
        // Run as root the broker would switch to its own account and lose
        // access to this folder; naming the current user keeps it as it is.
        if (const passwd* pw = ::getpwuid(::getuid()))
            out << "user " << pw->pw_name << "\n";
        if (!options.username.empty()) {
            std::string passwords = dir_ + "/passwords";
            // Made once; later attempts and restart() find the file and keep it.
            if (!fs::exists(passwords)
                && !runTool({ passwdTool(), "-c", "-b", passwords, options.username, options.password },
                    dir_ + "/passwd.out")) {
                error_ = "mosquitto_passwd failed: " + readFile(dir_ + "/passwd.out");
                return false;
            }
            ::chmod(passwords.c_str(), 0600);
            out << "allow_anonymous false\n"
                << "password_file " << passwords << "\n";
        } else {
            out << "allow_anonymous true\n";
        }
    }

    std::string program = QUORBEL_MOSQUITTO_BROKER;
    std::string output = dir_ + "/stdout.log";
    std::vector<std::string> args { program, "-c", conf };
    std::vector<char*> argv;
    // argv points into args, so args must not change until the program is started.
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (options.endWithThisThread) {
        pid = spawnTiedToThisThread(argv, output);
        if (pid < 0) {
            error_ = "cannot start " + program + ": " + std::strerror(errno);
            return false;
        }
    } else {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            // posix_spawn() returns the error code itself, while the fork path leaves it in errno.
            error_ = "cannot start " + program + ": " + std::strerror(rc);
            return false;
        }
    }
    pid_ = pid;

    auto deadline = Clock::now() + kReadyTimeout;
    while (Clock::now() < deadline) {
        int status = 0;
        // Checked before the port, because another process that owns the port would accept the
        // probe just as well. This call also reaps the child, whose number the system may reuse,
        // so pid_ is cleared at once.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            // Ended early, usually because the port was taken meanwhile.
            pid_ = -1;
            error_ = "broker exited at start: " + readFile(output) + log();
            return false;
        }
        if (acceptsConnections(port_))
            return true;
        std::this_thread::sleep_for(kPollStep);
    }
    error_ = "broker did not accept connections in time: " + log();
    // Without this the child would run on and isRunning() would report a working broker.
    stop();
    return false;
}

std::string Broker::log() const
{
    return dir_.empty() ? std::string() : readFile(dir_ + "/mosquitto.log");
}

void Broker::stop()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGTERM);
    auto deadline = Clock::now() + kStopGrace;
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid_, &status, WNOHANG);
        // An error other than an interruption means there is no child to wait for, so polling on
        // is pointless.
        if (r == pid_ || (r < 0 && errno != EINTR))
            break;
        if (Clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            // SIGKILL cannot be caught or ignored, so this wait needs no deadline; it reaps the
            // child.
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) { }
            break;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    pid_ = -1;
}

} // namespace testsupport
