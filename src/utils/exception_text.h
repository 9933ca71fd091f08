#pragma once

#include <QString>

#include <exception>

// The text form of a caught failure: the message of a std::exception (our
// failures carry their French message there), "Erreur inconnue" otherwise.
QString exceptionText(std::exception_ptr failure);
