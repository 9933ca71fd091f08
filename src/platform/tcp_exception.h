#pragma once

#include <exception>

// A step of a TcpClient that failed.
//
// what() is a short French description of the kind of failure, for instance
// "connexion refusée". It never holds the address or anything received from
// the network.
class TcpException : public std::exception {
public:
    enum class Kind {
        TimedOut,          // the step did not complete within its time-out
        ConnectionRefused, // the host refused the connection
        HostNotFound,      // the host name could not be resolved
        NotConnected,      // no connection is open for this step
        Aborted,           // the connection was dropped (abort() or the client destroyed)
        Network,           // any other failure (reset by the peer, no route, write error, …)
    };

    explicit TcpException(Kind kind) : kind_(kind) {}

    Kind kind() const noexcept { return kind_; }
    const char* what() const noexcept override;

private:
    Kind kind_;
};
