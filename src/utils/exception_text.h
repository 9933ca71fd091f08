#pragma once

#include <QString>

#include <exception>

// The text form of a caught failure: the message of a std::exception (our
// failures carry their French message there); for a JSON document that could
// not be read (the library's own messages are English and technical),
// "Données illisibles : leur forme n'est pas celle attendue."; "Erreur
// inconnue" otherwise.
QString exceptionText(std::exception_ptr failure);
