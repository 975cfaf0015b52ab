#pragma once

#include <QString>
#include <exception>

namespace zelvo {

// The one exception hierarchy of the code base. Every failure carries the
// system's own message text, which starts with the operation or context.
class Exception : public std::exception
{
public:
    explicit Exception(QString AMessage) : FMessage(std::move(AMessage)), FUtf8(FMessage.toUtf8()) {}

    const QString& message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FUtf8.constData(); }
    virtual QString className() const { return QStringLiteral("Exception"); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// NOLINTBEGIN(bugprone-macro-parentheses): Name is the name of the class it declares
#define ZELVO_EXCEPTION_CLASS(Name)                                                                          \
    class Name : public Exception                                                                            \
    {                                                                                                        \
    public:                                                                                                  \
        using Exception::Exception;                                                                          \
        QString className() const override { return QStringLiteral(#Name); }                                 \
    };
// NOLINTEND(bugprone-macro-parentheses)

// A programming error: a required argument missing, settings read before they are loaded.
ZELVO_EXCEPTION_CLASS(EAssertionFailed)
// A text that does not convert to the requested type.
ZELVO_EXCEPTION_CLASS(EConvertError)
// An index outside a list: "List index out of bounds (N)".
ZELVO_EXCEPTION_CLASS(EListError)
ZELVO_EXCEPTION_CLASS(EInvalidCast)
ZELVO_EXCEPTION_CLASS(EResNotFound)

#undef ZELVO_EXCEPTION_CLASS

// Raises "Assertion failure" (with the place, as the log needs it) unless the condition holds.
[[noreturn]] void AssertionFailed(const char* AFile, int ALine);

} // namespace zelvo

#define ZASSERT(cond)                                                                                        \
    do {                                                                                                     \
        if (!(cond))                                                                                         \
            ::zelvo::AssertionFailed(__FILE__, __LINE__);                                                    \
    } while (false)
