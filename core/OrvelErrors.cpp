/*
 * Turns exceptions into text and follows chains of nested ones. An exception_ptr can be examined
 * only by rethrowing it, so the overload taking one and InnerException throw and catch it locally.
 */
#include "OrvelErrors.h"

#include "Exceptions.h"

namespace zelvo {

QString ExceptionMessage(const std::exception& E)
{
    if (const auto* own = dynamic_cast<const Exception*>(&E))
        return own->message();
    return QString::fromUtf8(E.what());
}

QString ExceptionMessage(std::exception_ptr E)
{
    if (!E)
        return {};
    try {
        std::rethrow_exception(E);
    } catch (const std::exception& e) {
        return ExceptionMessage(e);
    } catch (...) {
        return QStringLiteral("Unknown exception");
    }
}

std::exception_ptr InnerException(std::exception_ptr E)
{
    if (!E)
        return {};
    try {
        std::rethrow_exception(E);
    } catch (const std::nested_exception& nested) {
        return nested.nested_ptr();
    } catch (...) {
        return {};
    }
}

std::exception_ptr BaseException(std::exception_ptr E)
{
    // With A wrapping B and B wrapping C, E moves from A to C, whose inner exception is null.
    for (std::exception_ptr inner = InnerException(E); inner; inner = InnerException(E))
        E = inner;
    return E;
}

} // namespace zelvo
