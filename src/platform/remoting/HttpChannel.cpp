// http(s)/superhttp(s): one POST per call through libcurl's blocking API; the handle is kept so
// the connection is reused. TLS peers are verified (host name and chain; a CA file can be set).
#include "platform/remoting/CallWait.h"
#include "platform/remoting/Channels_p.h"
#include "platform/remoting/ErrorTexts.h"

#include <curl/curl.h>

#include <algorithm>
#include <climits>
#include <mutex>

namespace remoting {

namespace {

// curl_global_init must run once before any handle is made; call_once ensures that even when
// channels are built on several threads.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Collects one Transfer's reply body. limit is the reply size cap, and tooLarge tells a deliberate
// abort apart from a network failure.
struct Sink
{
    QByteArray data;
    qint64 limit = 0;
    bool tooLarge = false;
};

size_t writeBody(char* ptr, size_t size, size_t nmemb, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * nmemb;
    // Checked before appending, so data never grows past limit: with a limit of 100 and 90 bytes
    // held, a 20-byte chunk is refused.
    if (sink->data.size() + qint64(n) > sink->limit) {
        sink->tooLarge = true;
        return 0; // aborts the transfer
    }
    sink->data.append(ptr, qsizetype(n));
    return n;
}

// libcurl calls this repeatedly during curl_easy_perform; returning 0 keeps the transfer going
// while CallWaitTick gets its turn.
int progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    CallWaitTick();
    return 0;
}

class HttpChannel : public TROTransportChannel
{
public:
    // The target URL is kept for messages; the UTF-8 httpUrl is what libcurl connects to.
    HttpChannel(QString url, QString httpUrl) : m_url(std::move(url)), m_httpUrl(httpUrl.toUtf8())
    {
        globalInit();
    }
    ~HttpChannel() override { Disconnect(); }

    QString TargetUrl() const override { return m_url; }

    // Frees the handle and the header list together, which also drops the kept connection; the
    // next Transfer rebuilds both.
    void Disconnect() override
    {
        if (m_curl)
            curl_easy_cleanup(m_curl);
        m_curl = nullptr;
        if (m_headers)
            curl_slist_free_all(m_headers);
        m_headers = nullptr;
    }

    QByteArray Transfer(const QByteArray& requestBytes) override
    {
        // The handle and headers are made lazily and kept across calls so libcurl can reuse the
        // connection.
        if (!m_curl) {
            m_curl = curl_easy_init();
            if (!m_curl)
                throw EROCommunicationError(QStringLiteral("Cannot start an HTTP client for %1").arg(m_url));
            m_headers = curl_slist_append(nullptr, "Content-Type: application/x-ozy-remoting");
            // An empty Expect header stops libcurl from sending "Expect: 100-continue" and waiting
            // before it sends the body.
            m_headers = curl_slist_append(m_headers, "Expect:");
        }
        CURL* c = m_curl;
        Sink sink;
        sink.limit = Options.MaxReplySize;
        char errorText[CURL_ERROR_SIZE] = {0};
        const QByteArray caFile = Options.CaFile.toLocal8Bit();
        curl_easy_setopt(c, CURLOPT_URL, m_httpUrl.constData());
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // libcurl does not copy POSTFIELDS data; the bytes stay alive because curl_easy_perform
        // blocks until the transfer ends.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, requestBytes.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(requestBytes.size()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
        // Keeps libcurl from using signals for timeouts, which matters when channels run on
        // several threads.
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(Options.ConnectTimeoutMs));
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(Options.CallTimeoutMs));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are not followed; only a 200 from this URL is accepted.
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        // An empty CaFile passes nullptr, which leaves libcurl's default CA bundle in use.
        curl_easy_setopt(c, CURLOPT_CAINFO, caFile.isEmpty() ? nullptr : caFile.constData());
        curl_easy_setopt(c, CURLOPT_TCP_NODELAY, 1L);
        // libcurl reports progress while it waits: the wait notice's chance to begin.
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
        const CURLcode rc = curl_easy_perform(c);
        // errorText lives on this stack frame; clearing the option keeps the kept handle from
        // pointing at it after return.
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
        if (rc != CURLE_OK) {
            curl_off_t connected = 0;
            // Connect time stays 0 when no connection was made, which separates a connect timeout
            // from a reply timeout.
            curl_easy_getinfo(c, CURLINFO_CONNECT_TIME_T, &connected);
            // After any failure the handle is dropped, so the next call starts a fresh connection.
            Disconnect();
            // Checked before the result code, because the write abort surfaces only as a generic
            // write error.
            if (sink.tooLarge)
                throw EROProtocolError(CallFailureText(TCallFailure::TooLarge, m_url,
                                                       int(std::min<qint64>(Options.MaxReplySize, INT_MAX))));
            switch (rc) {
            case CURLE_OPERATION_TIMEDOUT:
                if (connected == 0)
                    throw EROTimeout(
                        CallFailureText(TCallFailure::ConnectTimeout, m_url, Options.ConnectTimeoutMs));
                throw EROTimeout(CallFailureText(TCallFailure::ReplyTimeout, m_url, Options.CallTimeoutMs));
            case CURLE_COULDNT_CONNECT:
                throw EROCommunicationError(CallFailureText(TCallFailure::Refused, m_url));
            case CURLE_COULDNT_RESOLVE_HOST:
                throw EROCommunicationError(CallFailureText(TCallFailure::UnknownHost, m_url));
            case CURLE_SEND_ERROR:
            case CURLE_RECV_ERROR:
            case CURLE_GOT_NOTHING:
            case CURLE_PARTIAL_FILE:
                throw EROCommunicationError(CallFailureText(TCallFailure::Lost, m_url));
            case CURLE_SSL_CONNECT_ERROR:
            case CURLE_PEER_FAILED_VERIFICATION:
            case CURLE_SSL_CACERT_BADFILE:
            case CURLE_SSL_CERTPROBLEM:
                throw EROCommunicationError(CallFailureText(TCallFailure::Secure, m_url));
            default:
                throw EROCommunicationError(CallFailureText(TCallFailure::Other, m_url, int(rc)));
            }
        }
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        // Any other status, redirects included, is a failure even when a body arrived.
        if (status != 200)
            throw EROCommunicationError(CallFailureText(TCallFailure::HttpStatus, m_url, int(status)));
        return std::move(sink.data);
    }

private:
    QString m_url;
    QByteArray m_httpUrl;
    CURL* m_curl = nullptr;
    curl_slist* m_headers = nullptr;
};

} // namespace

std::unique_ptr<TROTransportChannel> MakeHttpChannel(const QString& targetUrl, const QString& httpUrl)
{
    return std::make_unique<HttpChannel>(targetUrl, httpUrl);
}

} // namespace remoting
