#include "platform/tcp_exception.h"

const char* TcpException::what() const noexcept
{
    switch (kind_) {
    case Kind::TimedOut: return "délai dépassé";
    case Kind::ConnectionRefused: return "connexion refusée";
    case Kind::HostNotFound: return "hôte introuvable";
    case Kind::NotConnected: return "pas de connexion";
    case Kind::Aborted: return "connexion interrompue";
    case Kind::Network: return "erreur réseau";
    }
    return "erreur réseau";
}
