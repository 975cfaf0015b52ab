// Replies of the two servers to a remote call: the status, the "Pragma" headers that carry the
// protocol session, and the body with its result envelope {"result":["..."]} or its error member.
// A reply is read or refused with EDSRestError; the session follows the rules of Execute, and the
// envelope is read as the program's JSON reader reads it into a document.

#include "DSRestConnection.h"
#include "FuzzSupport.h"
#include "HttpClient.h"
#include "OrvelClasses.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <optional>

using namespace zelvo;

namespace {

// The result of {"result":[<string or null>]} taken from the whole document.
std::optional<QString> ResultOfDocument(const QByteArray& ABody)
{
    const std::optional<TJsonValue> doc = TJsonValue::Parse(ABody);
    const TJsonValue* member = doc && doc->IsObject() ? doc->Member(QStringLiteral("result")) : nullptr;
    if (!member || !member->IsArray() || member->Elements().size() != 1)
        return std::nullopt;
    const TJsonValue& value = member->Elements().front();
    if (value.Kind() == TJsonValue::TKind::String)
        return value.Text();
    if (value.Kind() == TJsonValue::TKind::Null)
        return QString();
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartUnits();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* AData, size_t ASize)
{
    FuzzedDataProvider input(AData, ASize);
    HttpResponse response;
    static const int statuses[] = {200, 201, 202, 203, 204, 301, 400, 403, 404, 500, 503};
    response.statusCode =
        input.ConsumeBool() ? input.PickValueInArray(statuses) : input.ConsumeIntegralInRange(0, 999);
    response.statusLine = QString::fromStdString(input.ConsumeRandomLengthString(64));
    static const char* const names[] = {"Pragma", "pragma", "PRAGMA", "Content-Type", "Set-Cookie"};
    for (int i = input.ConsumeIntegralInRange(0, 4); i > 0; --i) {
        const QByteArray name = input.PickValueInArray(names);
        response.headers.append({name, QByteArray::fromStdString(input.ConsumeRandomLengthString(128))});
    }
    response.body = QByteArray::fromStdString(input.ConsumeRemainingBytesAsString());

    const QString before = QStringLiteral("previous-session");
    QString session = before;
    const bool success = response.statusCode >= 200 && response.statusCode <= 202;
    std::optional<QString> result;
    try {
        result = TDSRestConnection::ReadReply(response, session);
    } catch (const EDSRestError& e) {
        if (!success && e.StatusCode() != response.statusCode)
            __builtin_trap();
    }
    if (success && result != ResultOfDocument(response.body))
        __builtin_trap();
    // A failed status drops the session; a good one keeps it unless the reply names a new one.
    if (!success && !session.isEmpty())
        __builtin_trap();
    if (success && session.isEmpty())
        __builtin_trap();
    return 0;
}
