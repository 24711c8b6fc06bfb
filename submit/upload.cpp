// Upload of a result document to the result server, and the addresses built from its reply.
#include "submit/upload.h"

#include <curl/curl.h>
// The one-shot MD5 is deprecated in OpenSSL 3 but stays available; it is the digest used here.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/md5.h>


#include "document/md5.h"
#include "submit/build_settings.h"
#include "submit/string_table.h"
#include "submit/upload_internal.h"

namespace zephyrant {
namespace {

const char kSubmitPath[] = "/zephyrant2/submit_zephyrant2";

// libcurl calls its write function with size_t arguments; this adapter keeps write_cb's
// narrower signature out of the function-pointer call.
size_t receiveBody(char* data, size_t size, size_t count, void* body) {
    return write_cb(data, static_cast<unsigned>(size), static_cast<unsigned>(count),
                    static_cast<std::ostringstream*>(body));
}

// The form with the parts "document" and "hash", in that order. Caller frees it. Built with the
// mime interface: the older form builder is deprecated, and both send the same request.
curl_mime* buildForm(CURL* curl, const std::string& document) {
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "document");
    curl_mime_data(part, document.data(), document.size());
    const std::string hash = calculate_hash(document);
    part = curl_mime_addpart(form);
    curl_mime_name(part, "hash");
    curl_mime_data(part, hash.data(), hash.size());
    return form;
}

std::string transferMessage(CURLcode code, const std::string& host) {
    StringTable& table = StringTable::instance();
    switch (code) {
        case CURLE_COULDNT_RESOLVE_PROXY: return table.get_string(MessageProxyNotResolved);
        case CURLE_COULDNT_RESOLVE_HOST: return table.get_string(MessageHostNotResolved, host);
        case CURLE_COULDNT_CONNECT: return table.get_string(MessageCannotConnect, host);
        default: return table.get_string(MessageUnknownError, std::to_string(code));
    }
}

// The reply of a successful submission begins with the result number and the key, both
// positive: the server never hands out 0 or a negative number.
bool parseReply(const std::string& body, int* resultId, int* resultKey) {
    std::istringstream reply(body);
    int id = 0;
    int key = 0;
    if (!(reply >> id >> key) || id <= 0 || key <= 0) return false;
    *resultId = id;
    *resultKey = key;
    return true;
}

UploadExchange post(CURL* curl, curl_mime* form, const UploadTarget& target) {
    std::ostringstream body;
    const std::string url = "http://" + target.host + kSubmitPath;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receiveBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, target.connectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, target.totalTimeoutMs);
    // Time-outs must not raise SIGALRM in a program that does not expect signals.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    UploadExchange exchange;
    exchange.code = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &exchange.status);
    exchange.body = body.str();
    return exchange;
}

}  // namespace

bool decideReply(const UploadExchange& exchange, const std::string& host, int* resultId,
                 int* resultKey, std::string* errorMessage, std::string* claimUrl) {
    std::string reason;
    // A reply longer than the bound was cut off by write_cb (curl then reports a write error).
    if (exchange.body.size() > kMaxReplyBytes) {
        reason = StringTable::instance().get_string(MessageUnexpectedReply, host);
    } else if (exchange.code != CURLE_OK && exchange.code != CURLE_PARTIAL_FILE) {
        reason = transferMessage(exchange.code, host);
    } else if (exchange.status >= 400) {
        reason = StringTable::instance().get_string(MessageHttpStatus, host,
                                                    std::to_string(exchange.status));
    } else if (!parseReply(exchange.body, resultId, resultKey)) {
        reason = StringTable::instance().get_string(MessageUnexpectedReply, host);
    } else {
        *claimUrl = claimUrlFor(host, *resultId, *resultKey);
        return true;
    }
    if (errorMessage) *errorMessage = reason;
    return false;
}

// The reply is two numbers; past the bound one more byte is kept (so that the decision sees the
// excess) and the transfer is stopped by answering less than was given.
unsigned write_cb(char* data, unsigned size, unsigned count, std::ostringstream* body) {
    const unsigned long long given = static_cast<unsigned long long>(size) * count;
    const long long held = static_cast<long long>(body->tellp());
    const unsigned long long room = held > static_cast<long long>(kMaxReplyBytes)
                                        ? 0
                                        : kMaxReplyBytes + 1 - static_cast<unsigned long long>(held);
    const unsigned long long taken = given < room ? given : room;
    body->write(data, static_cast<std::streamsize>(taken));
    return taken == given ? static_cast<unsigned>(given) : 0;
}

std::string calculate_hash(const std::string& document) {
    std::string salted = g_uploadSalt;
    salted += document;
    unsigned char digest[MD5_DIGEST_LENGTH];
    MD5(reinterpret_cast<const unsigned char*>(salted.data()), salted.size(), digest);
    return md5_ascii(digest);
}

std::string claimUrlFor(const std::string& host, int resultId, int resultKey) {
    return "http://" + host + "/zephyrant2/claim/?&id=" + std::to_string(resultId) +
           "&key=" + std::to_string(resultKey);
}

std::string resultViewUrl(const std::string& server, int resultId) {
    return "http://" + server + "/zephyrant2/view?id=" + std::to_string(resultId);
}

std::string resultViewUrl(int resultId) { return resultViewUrl(g_resultHost, resultId); }

std::string resultClaimUrl(int resultId, int resultKey) {
    return claimUrlFor(g_resultHost, resultId, resultKey);
}

bool sendResultTo(const UploadTarget& target, const std::string& document, int* resultId,
                  int* resultKey, std::string* errorMessage, std::string* claimUrl) {
    curl_global_init(CURL_GLOBAL_ALL);
    CURL* curl = curl_easy_init();
    if (!curl) return false;
    curl_mime* form = buildForm(curl, document);
    const UploadExchange exchange = post(curl, form, target);
    curl_easy_cleanup(curl);
    curl_mime_free(form);
    return decideReply(exchange, target.host, resultId, resultKey, errorMessage, claimUrl);
}

bool sendResultToServer(const std::string& server, const std::string& document, int* resultId,
                        int* resultKey, std::string* errorMessage, std::string* claimUrl) {
    UploadTarget target;
    target.host = server;
    return sendResultTo(target, document, resultId, resultKey, errorMessage, claimUrl);
}

bool sendResult(std::string document, int* resultId, int* resultKey, std::string* errorMessage,
                std::string* claimUrl) {
    return sendResultToServer(g_resultHost, document, resultId, resultKey, errorMessage, claimUrl);
}

}  // namespace zephyrant
