#pragma once

#include <QString>
#include <exception>

class QObject;

namespace zelvo {

// The message of an error as the operator and the log see it: our own
// exceptions carry their text, standard ones their what(), anything else a
// fixed text.
QString ExceptionMessage(const std::exception& E);
QString ExceptionMessage(std::exception_ptr E);

// The error that E wraps (std::throw_with_nested), or none.
std::exception_ptr InnerException(std::exception_ptr E);
// The innermost wrapped error; E itself when it wraps none.
std::exception_ptr BaseException(std::exception_ptr E);

} // namespace zelvo
