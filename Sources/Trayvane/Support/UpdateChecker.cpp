#include "Trayvane/Support/UpdateChecker.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <curl/curl.h>
#include <dlfcn.h>
#include <linux/tcp.h>
#include <memory>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace pellacor::app {

using core::NetworkError;
using core::UpdateCheck;
using Outcome = UpdateCheck::FetchOutcome;
using Clock = std::chrono::steady_clock;

namespace {

// The part of libcurl the exchange calls. The library is loaded, not linked:
// with the TLS, Kerberos, LDAP and SSH libraries it brings, some twenty-five,
// it would take about 6 MB of every program at rest, and most runs never ask
// a server anything.
struct Libcurl {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_version_info) versionInfo = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::optional<Libcurl> load() {
    // Never unloaded: OpenSSL, under it, does not take being unloaded.
    void* library = dlopen(PELLACOR_LIBCURL, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return std::nullopt;
    }
    Libcurl l;
    const bool complete =
        resolve(library, "curl_global_init", l.globalInit) &&
        resolve(library, "curl_version_info", l.versionInfo) && resolve(library, "curl_easy_init", l.init) &&
        resolve(library, "curl_easy_cleanup", l.cleanup) && resolve(library, "curl_easy_setopt", l.setopt) &&
        resolve(library, "curl_easy_getinfo", l.getinfo) &&
        resolve(library, "curl_easy_perform", l.perform) &&
        resolve(library, "curl_easy_strerror", l.strerror) &&
        resolve(library, "curl_slist_append", l.slistAppend) &&
        resolve(library, "curl_slist_free_all", l.slistFreeAll);
    return complete ? std::optional<Libcurl>(l) : std::nullopt;
}

// Loaded by the first caller; none when the library or one of its functions is missing.
const Libcurl* loaded() {
    static const std::optional<Libcurl> library = load();
    return library ? &*library : nullptr;
}

// Only once the set-up has succeeded.
const Libcurl& libcurl() {
    return *loaded();
}

// libcurl's own process-wide set-up (which sets OpenSSL up too).
bool setUpLibrary() {
    const Libcurl* l = loaded();
    return l != nullptr && l->globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
}

// Whether the library's set-up waits for the first fetch, on its queue's
// thread while other threads run: libcurl tells whether its set-up is
// thread-safe since 7.84, and one built for these headers is expected to be.
// Compiled for an older one, `main` sets it up before any thread starts.
#ifdef CURL_VERSION_THREADSAFE
constexpr bool setUpWaitsForFetch = true;
constexpr int threadSafeSetUp = CURL_VERSION_THREADSAFE;
#else
constexpr bool setUpWaitsForFetch = false;
constexpr int threadSafeSetUp = 0;
#endif

// The set-up put off until a fetch needs it, done once whichever thread asks.
// A library that does not say its set-up is thread-safe (older than the
// headers) is not set up on this thread: the fetch then asks nothing.
bool finishSetUp() {
    static const bool done = [] {
        const Libcurl* l = loaded();
        if (l == nullptr) {
            return false;
        }
        const curl_version_info_data* info = l->versionInfo(CURLVERSION_NOW);
        const bool threadSafe = info != nullptr && (info->features & threadSafeSetUp) != 0;
        return threadSafe && setUpLibrary();
    }();
    return done;
}

// Set once by `UpdateChecker::setUpNetworking`, before any thread of the
// program: whether a fetch may make its request.
std::atomic<bool> networkingSetUp{false};

// What one exchange has seen so far; the callbacks run on the request's thread.
struct Exchange {
    std::string body;
    bool answering = false; // the server has sent a status line
    bool headSeen = false;  // a final (non-1xx) response head has ended
    bool refused = false;   // we stopped the transfer: a status or a body we do not take
    bool idledOut = false;  // nothing moved for longer than the idle time-out
    Clock::duration idle{};
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastDown = 0;
    curl_off_t lastUp = 0;
    // The connection's sockets, and how many bytes they had received when last looked at.
    std::vector<curl_socket_t> sockets;
    std::uint64_t lastReceived = 0;
    CURL* handle = nullptr;
    const std::atomic<bool>* abandoned = nullptr;
};

// libcurl tells of a header line only once it is complete and of body bytes
// only once they are decrypted, so a server that trickles its head would look
// silent. The kernel counts every byte that arrives.
std::uint64_t bytesReceived(const std::vector<curl_socket_t>& sockets) {
    std::uint64_t total = 0;
    for (const curl_socket_t fd : sockets) {
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
            length >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received) {
            total += info.tcpi_bytes_received;
        }
    }
    return total;
}

// The exchange's own sockets, so that their received bytes can be counted;
// never inherited by a process the program starts.
curl_socket_t onOpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& exchange = *static_cast<Exchange*>(user);
    const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd < 0) {
        return CURL_SOCKET_BAD;
    }
    exchange.sockets.push_back(fd);
    return fd;
}

int onCloseSocket(void* user, curl_socket_t fd) {
    auto& exchange = *static_cast<Exchange*>(user);
    std::erase(exchange.sockets, fd);
    return ::close(fd);
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    exchange.lastActivity = Clock::now();
    exchange.answering = true;
    const std::string_view line(data, length);
    if (line == "\r\n" || line == "\n") {
        long status = 0;
        libcurl().getinfo(exchange.handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200) {
            exchange.headSeen = true;
            // Anything but 200 is no answer, and its body is never read.
            if (status != 200) {
                exchange.refused = true;
                return 0;
            }
        }
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    exchange.lastActivity = Clock::now();
    // The cap holds while reading, so an endless answer costs at most this much.
    if (exchange.body.size() + length > UpdateCheck::maxBodyBytes) {
        exchange.refused = true;
        return 0;
    }
    exchange.body.append(data, length);
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
    auto& exchange = *static_cast<Exchange*>(user);
    if (exchange.abandoned != nullptr && exchange.abandoned->load()) {
        return 1;
    }
    const auto now = Clock::now();
    // Any byte that arrives counts, a byte of a head still incomplete too.
    const std::uint64_t received = bytesReceived(exchange.sockets);
    if (down != exchange.lastDown || up != exchange.lastUp || received != exchange.lastReceived) {
        exchange.lastDown = down;
        exchange.lastUp = up;
        exchange.lastReceived = received;
        exchange.lastActivity = now;
    }
    if (now - exchange.lastActivity > exchange.idle) {
        exchange.idledOut = true;
        return 1;
    }
    return 0;
}

// libcurl's failures before a response head, in the program's own kinds.
NetworkError::Code codeOf(CURLcode code) {
    using Code = NetworkError::Code;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return Code::cannotFindHost;
    case CURLE_COULDNT_CONNECT:
        return Code::cannotConnectToHost;
    case CURLE_OPERATION_TIMEDOUT:
        return Code::timedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return Code::secureConnectionFailed;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return Code::unsupportedURL;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING:
        return Code::badServerResponse;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return Code::networkConnectionLost;
    case CURLE_ABORTED_BY_CALLBACK:
        return Code::cancelled;
    default:
        return Code::unknown;
    }
}

struct HandleDeleter {
    void operator()(CURL* handle) const { libcurl().cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { libcurl().slistFreeAll(list); }
};

curl_slist* append(curl_slist* list, const std::string& line) {
    curl_slist* next = libcurl().slistAppend(list, line.c_str());
    return next != nullptr ? next : list;
}

long milliseconds(std::chrono::duration<double> d) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return ms < 1 ? 1L : static_cast<long>(ms);
}

// Exactly these three headers beside the Host line curl writes itself: the
// user agent is the product name alone, and no Accept-Encoding is offered.
std::unique_ptr<curl_slist, ListDeleter> requestHeaders() {
    curl_slist* list = nullptr;
    list = append(list, "Accept: application/json");
    list = append(list, "User-Agent: " + std::string(UpdateChecker::userAgent));
    list = append(list, "Accept-Language: *");
    return std::unique_ptr<curl_slist, ListDeleter>(list);
}

std::unique_ptr<curl_slist, ListDeleter> connectTargets(const UpdateTransport& transport) {
    curl_slist* targets = nullptr;
    for (const auto& entry : transport.connectTo) {
        targets = append(targets, entry);
    }
    return std::unique_ptr<curl_slist, ListDeleter>(targets);
}

// A plain HTTPS GET of `url` that follows no redirect.
void setRequest(CURL* h, const std::string& url, curl_slist* headers) {
    libcurl().setopt(h, CURLOPT_URL, url.c_str());
    libcurl().setopt(h, CURLOPT_HTTPGET, 1L);
    libcurl().setopt(h, CURLOPT_PROTOCOLS_STR, "https");
    libcurl().setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    libcurl().setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl().setopt(h, CURLOPT_HTTPHEADER, headers);
    libcurl().setopt(h, CURLOPT_NOSIGNAL, 1L);
    libcurl().setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    libcurl().setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    libcurl().setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // A handle of its own per check, with no cookie engine and no connection
    // shared with anything: nothing of one check reaches the next.
    libcurl().setopt(h, CURLOPT_FORBID_REUSE, 1L);
    libcurl().setopt(h, CURLOPT_FRESH_CONNECT, 1L);
}

void setLimits(CURL* h, std::chrono::duration<double> timeout) {
    libcurl().setopt(h, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(timeout));
    libcurl().setopt(h, CURLOPT_TIMEOUT_MS, milliseconds(timeout * 2));
}

void setCallbacks(CURL* h, Exchange& exchange) {
    libcurl().setopt(h, CURLOPT_OPENSOCKETFUNCTION, onOpenSocket);
    libcurl().setopt(h, CURLOPT_OPENSOCKETDATA, &exchange);
    libcurl().setopt(h, CURLOPT_CLOSESOCKETFUNCTION, onCloseSocket);
    libcurl().setopt(h, CURLOPT_CLOSESOCKETDATA, &exchange);
    libcurl().setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    libcurl().setopt(h, CURLOPT_HEADERDATA, &exchange);
    libcurl().setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    libcurl().setopt(h, CURLOPT_WRITEDATA, &exchange);
    libcurl().setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    libcurl().setopt(h, CURLOPT_XFERINFODATA, &exchange);
    libcurl().setopt(h, CURLOPT_NOPROGRESS, 0L);
}

// Only what the transport asks for: another address to connect to, other
// certificates to trust, no proxy.
void setTransport(CURL* h, const UpdateTransport& transport, curl_slist* connectTo) {
    if (!transport.connectTo.empty()) {
        libcurl().setopt(h, CURLOPT_CONNECT_TO, connectTo);
    }
    if (transport.trustedCertificates) {
        curl_blob blob{};
        blob.data = const_cast<char*>(transport.trustedCertificates->data());
        blob.len = transport.trustedCertificates->size();
        blob.flags = CURL_BLOB_COPY;
        libcurl().setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        libcurl().setopt(h, CURLOPT_CAPATH, nullptr);
    }
    if (transport.bypassProxies) {
        libcurl().setopt(h, CURLOPT_PROXY, "");
        libcurl().setopt(h, CURLOPT_NOPROXY, "*");
    }
}

// Once the server has begun its answer every failure is no answer, a time-out
// too: it was reached. Before that, only the connection failures say the
// server was out of reach.
Outcome failureOutcome(CURLcode result, const Exchange& exchange) {
    if (exchange.answering || exchange.headSeen || exchange.refused) {
        return Outcome::noAnswer();
    }
    NetworkError error;
    error.code = exchange.idledOut ? NetworkError::Code::timedOut : codeOf(result);
    error.detail = libcurl().strerror(result);
    return UpdateCheck::isUnreachable(error) ? Outcome::unreachable() : Outcome::noAnswer();
}

// A finished exchange: a version only from a 200 that reads as the answer document.
Outcome answerOutcome(CURL* h, const Exchange& exchange) {
    long status = 0;
    libcurl().getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        return Outcome::noAnswer();
    }
    char* type = nullptr;
    libcurl().getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    const std::optional<std::string> contentType =
        type != nullptr ? std::optional<std::string>(type) : std::nullopt;
    if (!UpdateCheck::looksLikeUpdateResponse(contentType, exchange.body)) {
        return Outcome::noAnswer();
    }
    const auto version = UpdateCheck::parse(exchange.body);
    return version ? Outcome::version(*version) : Outcome::noAnswer();
}

} // namespace

bool UpdateChecker::setUpNetworking() {
    static const bool done = [] {
        const bool ok = setUpWaitsForFetch || setUpLibrary();
        networkingSetUp.store(ok);
        return ok;
    }();
    return done;
}

bool UpdateChecker::isNetworkingSetUp() {
    return networkingSetUp.load();
}

UpdateChecker::UpdateChecker(std::string host, std::chrono::duration<double> timeout,
                             UpdateTransport transport, std::shared_ptr<concurrency::SerialQueue> queue)
    : host_(std::move(host)), timeout_(timeout), transport_(std::move(transport)), queue_(std::move(queue)) {}

concurrency::Task<Outcome> UpdateChecker::fetchLatestVersion() const {
    return fetch(host_, timeout_, transport_, queue_);
}

concurrency::Task<Outcome> UpdateChecker::fetch(std::string host, std::chrono::duration<double> timeout,
                                                UpdateTransport transport,
                                                std::shared_ptr<concurrency::SerialQueue> queue) {
    const auto url = UpdateCheck::url(host);
    if (!url || !queue) {
        co_return Outcome::noAnswer();
    }
    auto job = [address = *url, timeout, transport] { return fetchBlocking(address, timeout, transport); };
    auto outcome = co_await queue->run(std::move(job));
    co_return outcome;
}

Outcome UpdateChecker::fetchBlocking(const std::string& url, std::chrono::duration<double> timeout,
                                     const UpdateTransport& transport) {
    // A process that skipped `setUpNetworking` asks nothing: setting the
    // library up here, on the request's thread, could race with the
    // program's other threads where libcurl does not say it is safe.
    if (!isNetworkingSetUp() || (setUpWaitsForFetch && !finishSetUp())) {
        return Outcome::noAnswer();
    }
    std::unique_ptr<CURL, HandleDeleter> handle(libcurl().init());
    if (!handle) {
        return Outcome::noAnswer();
    }
    CURL* h = handle.get();
    Exchange exchange;
    exchange.handle = h;
    exchange.idle = std::chrono::duration_cast<Clock::duration>(timeout);
    exchange.abandoned = transport.abandoned.get();
    if (exchange.abandoned != nullptr && exchange.abandoned->load()) {
        return Outcome::noAnswer();
    }
    // Both lists stay with the handle until the exchange is over.
    const std::unique_ptr<curl_slist, ListDeleter> headers = requestHeaders();
    const std::unique_ptr<curl_slist, ListDeleter> connectTo = connectTargets(transport);
    setRequest(h, url, headers.get());
    setLimits(h, timeout);
    setCallbacks(h, exchange);
    setTransport(h, transport, connectTo.get());

    const CURLcode result = libcurl().perform(h);
    if (result != CURLE_OK) {
        return failureOutcome(result, exchange);
    }
    return answerOutcome(h, exchange);
}

} // namespace pellacor::app
