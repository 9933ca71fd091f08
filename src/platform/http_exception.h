#pragma once

#include <exception>

// A request of HttpClient that ended without a complete reply. An HTTP status
// outside 200–299 is not one of these: the reply is returned with its status.
//
// what() is a short French description of the kind of failure, for instance
// "connexion refusée". It never holds the address, the query or any text
// received from the network, so it may be shown or logged as it is.
class HttpException : public std::exception {
public:
    enum class Kind {
        ConnectTimeout,    // no connection within the connect time-out
        SendTimeout,       // the request (headers and body) not sent within the send time-out
        ReceiveTimeout,    // no reply data for the receive time-out once the request was sent
        TotalTimeout,      // the reply not complete within the request's total time
        Cancelled,         // cancelled through the request's CancelToken, or the client was destroyed
        ConnectionRefused, // the host refused the connection
        HostNotFound,      // the host name could not be resolved
        Unreachable,       // the connection could not be made for another reason (no route, …)
        TlsError,          // TLS handshake failed or the certificate was refused
        ResponseTooLarge,  // the reply body exceeded the request's maxResponseBytes
        HeaderTooLarge,    // a header line of the reply, or its whole head, longer than any real reply's
        LocalFile,         // a file of a multipart body could not be opened or read
        ClosedWithoutReply,  // the other end closed the connection before any reply
        ConnectionReset,   // the connection broke (reset by the other end) during the exchange
        IncompleteReply,   // the connection closed before the end of the reply
        InvalidReply,      // what came back is not a well-formed HTTP reply
        TooManyRedirects,  // more redirects than the request allows
        InsecureRedirect,  // a redirect from https to http
        Network,           // any other transport failure
    };

    explicit HttpException(Kind kind);

    Kind kind() const noexcept { return kind_; }
    bool isTimeout() const noexcept;
    const char* what() const noexcept override;

    // The text that what() gives for a kind (UTF-8).
    static const char* describe(Kind kind) noexcept;

private:
    Kind kind_;
};
