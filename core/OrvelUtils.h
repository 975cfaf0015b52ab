#pragma once

// Program-wide helpers: tests on text, cutting and converting text, identifiers
// and digests, encoding of secrets, resources, logging, the settings and
// variables store, and the program's format settings.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QIODevice;

namespace zelvo {

class TStringTable;
class TThreadStringTable;

// ---------------------------------------------------------------------------
// Tests on text

// True when nothing but blanks, control characters, CR, LF, '"', '|' and '\''
// is left, or the rest is "null" in any letter case.
bool Empty(const QString& AString);
// Empty after removing every "0", "€", "," and ".".
bool Empty0(const QString& AString);
// Not empty and ASCII digits only.
bool IsNumeric(const QString& S);
// A zero amount: only "0" digits after removing ".", ",", blanks, "#", "+", "-".
bool Is0(const QString& AValue);
// The first word (up to any of ":,;.|/ -") is "ok".
bool IsResultOk(const QString& S);
// The first word is "error" or "fehler".
bool IsResultError(const QString& S);
// Trimmed texts equal without regard to case.
bool SameText(const QString& S1, const QString& S2);
// Both non-empty after trimming and the shorter one starts the longer one (SameText).
bool LikeLeftText(const QString& S1, const QString& S2);
// AString contains ASubString ignoring case; an empty ASubString is never contained.
bool StrContains(const QString& ASubString, const QString& AString);
bool CharExists(const QString& S, QChar C);

// Removes every character with a code up to 32 from both ends.
QString TrimText(const QString& S);

// ---------------------------------------------------------------------------
// Cutting and joining text

QString LeftStr(const QString& AString, int Len);
QString RightStr(const QString& AString, int Len);
// Len characters from the 1-based position Pos.
QString MidStr(const QString& AString, int Pos, int Len);
// Every occurrence of AFrom replaced by ATo, ignoring case.
QString StrReplace(const QString& AString, const QString& AFrom, const QString& ATo);
// S without any character of Filters (letters in both cases).
QString Filter(const QString& S, const QString& Filters);
// An SQL string literal: single quotes, inner quotes doubled.
QString QStr(const QString& AString);

inline const QString DefaultWordDelims = QStringLiteral("|");

// The number of delimiter characters in S (not the number of words).
int WordCount(const QString& S, const QString& WordDelims = DefaultWordDelims);
// Piece N (1-based) of S split at any character of WordDelims; N = 0 raises
// "ExtractWord invalid N". Empty text past the last piece.
QString ExtractWord(unsigned N, const QString& S, const QString& WordDelims = DefaultWordDelims);
// Everything before piece N, each piece followed by the first delimiter.
QString ExtractWordLeft(unsigned N, const QString& S, const QString& WordDelims);
// Everything after piece N, each piece preceded by the first delimiter.
QString ExtractWordRight(unsigned N, const QString& S, const QString& WordDelims);

// Splits S at each occurrence of Sep (case-sensitive) into AList, which is
// cleared first; empty pieces are kept only with AllowEmptyString.
QStringList& StrToStrings(const QString& S, const QString& Sep, QStringList& AList, bool AllowEmptyString);
QStringList StrToStrings(const QString& S, const QString& Sep, bool AllowEmptyString);
// Piece AIndex (1-based) of AString split at ASeparator with empty pieces kept.
QString ExtractString(int AIndex, const QString& AString, const QString& ASeparator);
// The number of such pieces; 1 for the empty text.
int StringCount(const QString& AString, const QString& ASeparator);

// ---------------------------------------------------------------------------
// Windows-1252 ("ANSI") text, the code page shared with the Windows peers.
// Characters outside it become '?'.

QByteArray AnsiEncode(const QString& AText);
QString AnsiDecode(const QByteArray& ABytes);

// ---------------------------------------------------------------------------
// Format settings and conversions

// Number and date conventions of the program (de-DE with a few fixed values).
struct TFormatSettings
{
    QString LocaleName = QStringLiteral("de-DE");
    QString CurrencyString = QStringLiteral("€");
    int CurrencyFormat = 3; // amount, blank, symbol
    int NegCurrFormat = 8;  // minus, amount, blank, symbol
    int CurrencyDecimals = 2;
    QChar DateSeparator = u'.';
    QChar TimeSeparator = u':';
    QChar ListSeparator = u';';
    QString ShortDateFormat = QStringLiteral("dd/MM/yyyy"); // "/" stands for DateSeparator
    QString LongDateFormat = QStringLiteral("dddd, d/ MMMM yyyy");
    QString TimeAMString;
    QString TimePMString;
    QString ShortTimeFormat = QStringLiteral("hh:mm");
    QString LongTimeFormat = QStringLiteral("hh:mm:ss");
    QChar ThousandSeparator = u'.';
    QChar DecimalSeparator = u',';
    int TwoDigitYearCenturyWindow = 50;
    QStringList LongMonthNames; // January first
    QStringList ShortMonthNames;
    QStringList LongDayNames; // Monday first
    QStringList ShortDayNames;
};

// The values the program's conversions use; set by the unit initialisation.
TFormatSettings DefaultFormatSettings();
extern TFormatSettings GFormatSettings;

enum class TFileSizeUnit
{
    Auto,
    Bytes,
    KiloBytes,
    MegaBytes,
    GigaBytes
};

// "1" and "-1" are true, "" and "0" false; anything else raises
// "StrToBoolean:Invalid string:<text>".
bool StrToBoolean(const QString& AString);
QString BooleanToStr(bool AValue);
QString UBoolToStr(bool AValue);

// Up to 15 significant digits with the decimal comma, no thousands separator.
QString MyFloatToStr(double Value);
// Decimal comma only; an Empty text is 0; other non-numbers raise EConvertError.
double MyStrToFloat(const QString& S);
// Rounded to ADigit (-20..20) decimal places, halves to even.
double FloatRound(double AValue, int ADigit);
QString FloatRoundToString(double AValue, int ADigit);

// Dates and times use QDateTime; a null QDateTime/QDate stands for the zero date.
// "dd.MM.yyyy hh:mm:ss", or the date alone at exactly midnight; empty for the zero date.
QString MyDateTimeToStr(const QDateTime& DateTime);
// The zero date for an Empty0 text; otherwise date and optional time, or EConvertError.
QDateTime MyStrToDateTime(const QString& S);
QDate MyStrToDate(const QString& S);
// "hh:mm:ss.zzz" with all four parts; EConvertError otherwise.
QTime StrToTimeMS(const QString& ATime);
// Whole seconds between AThen and now, never negative.
qint64 SecondsSince(const QDateTime& AThen);
// A readable byte count with three decimals and the system's decimal separator.
QString FormatFileSize(qint64 Size, TFileSizeUnit FileSizeUnit = TFileSizeUnit::Auto);

// ---------------------------------------------------------------------------
// Identifiers and digests

// A new uid: 36 characters, lower case, 8-4-4-4-12, no braces.
QString GetUid();
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
QString MyGUIDToString(const QUuid& Guid);
// 32 hexadecimal digits after removing "{", "}", "-" and "_".
bool IsUid(const QString& AString);
QString StringToUidString(const QString& AString);
// MD5 of the text's ASCII bytes (above 127 counts as '?'), 32 upper-case hex digits.
QString MD5(const QString& AText);

// ---------------------------------------------------------------------------
// Encoding of secrets (AES-256-ECB under the application key)

// The cipher of the program; created by the unit initialisation with the
// application key (build setting ZELVO_APP_KEY, environment ZELVO_APP_KEY).
struct TLbRijndael
{
    QByteArray Key; // 32 bytes
};
extern TLbRijndael* LbRijndael;

// The 32 key bytes for a key setting: 64 hexadecimal digits are taken as they
// are, any other text is hashed with SHA-256.
QByteArray AppKeyFromSetting(const QString& ASetting);
// Deployment secrets: the build's value; in a development build the environment
// variable of the same name (ZELVO_APP_KEY, ZELVO_SYS_PASSPHRASE,
// ZELVO_RELEASE_PUBKEY) replaces it when set.
QString GetAppKeySetting();
QString GetSysPassPhrase();
QString GetReleasePubKey();

// The block layer of MyEncode: 16-byte blocks, the last one always present and
// holding 0..15 data bytes, zero-filled, its 16th byte the data byte count.
QByteArray AesEncryptBlocks(const QByteArray& AData, const QByteArray& AKey);
// Raises "Decode:Invalid code format." on a malformed ciphertext.
QByteArray AesDecryptBlocks(const QByteArray& ACipher, const QByteArray& AKey);

// Every encoding of the same text differs; MyDecode restores it (Windows-1252 range).
QString MyEncode(const QString& AString, bool AWantReturns = false);
// Raises "Decode:Invalid code format." for anything that is not an encoding.
QString MyDecode(const QString& AString);

// ---------------------------------------------------------------------------
// Resources, streams and network

// A read stream over the Qt resource ":/<ResourceName>"; none when missing.
std::unique_ptr<QIODevice> LoadFromResourceByName(const QString& ResourceName);
// The resource as text (BOM decides the encoding, else ANSI), every line ended
// by CR LF; EResNotFound when missing.
QString LoadTextFromResourceByName(const QString& ResourceName);
// The whole stream from its start as ANSI text; empty for none.
QString StreamToString(QIODevice* AStream);
// The first IPv4 address of the local host name; empty on failure.
QString GetLocalIP();
// Begins a lookup beside the start-up whose answer the next GetLocalIP takes (the start-up block
// logs the address, and the lookup took 1-2 ms there); the thread ends with the lookup.
std::jthread LookUpLocalIPAhead();

// ---------------------------------------------------------------------------
// Small helpers

// True if a command-line parameter (program entry not counted) equals AParam,
// trimmed and ignoring case.
bool ParamStrContains(const QString& AParam);

// Frees the object after clearing the reference.
template <class T> void Fan(T*& Obj)
{
    T* p = Obj;
    Obj = nullptr;
    delete p;
}

// "Z_" + AName: names of variables internal to a function.
QString GetTempName(const QString& AName);

// ---------------------------------------------------------------------------
// Logging: lines "hh:nn:ss.zzz L message" in stLog

extern TThreadStringTable* stLog;
// Mirror every line to LogFmx (set by the data module unit).
extern std::atomic<bool> GLogFmx;
// LogD writes only while one of them is on.
extern std::atomic<bool> Debug;
extern std::atomic<bool> GDirDevel;

// Hooks of the user-interface layer: LogFmx for the mirror, the error dialog
// for LogAndError. Unset hooks do nothing.
using TTextHandler = std::function<void(const QString&)>;
void SetLogFmxHandler(TTextHandler AHandler);
void SetErrorDialogHandler(TTextHandler AHandler);

QString GetNextLogTime();
// All return the 0-based index of the new line (-1 when the log does not exist).
int LogI(const QString& AString);
int LogE(const QString& AString);
int LogD(const QString& AString);
void LogEx(const QString& AString);
void LogAndError(const QString& AString);
// Logs "<message of line AIndex>->Elapsed=<s,sss> sec.[;AAccessory]".
int LogElapsed(int AIndex, const QString& AAccessory = QString());
// Milliseconds from the time of day AThen to ANow; an ANow earlier than AThen lies on the next day.
qint64 ElapsedMsOfDay(const QTime& AThen, const QTime& ANow);

// ---------------------------------------------------------------------------
// Settings ("name|value|meta" rows in stIni) and variables (name=value in stVar)

extern TThreadStringTable* stIni;
extern TThreadStringTable* stVar;
// Scratch list of the SQL helpers.
extern TStringTable* Gsl;
// Lines of the system log file "stlogfile.txt" read at start.
extern TStringTable* stLogFile;

QString GetIni(const QString& AKey, const QString& ADefault);
bool GetIniBool(const QString& AKey);
int GetIniInt(const QString& AKey, int ADefault);
void SetIni(const QString& AKey, const QString& AValue);
void SetIni(const QString& AKey, const char* AValue);
void SetIni(const QString& AKey, int AValue);
void SetIni(const QString& AKey, bool AValue);

void SetVar(const QString& AName, const QString& AValue);
void SetVar(const QString& AName, const char* AValue);
void SetVar(const QString& AName, int AValue);
void SetVarTrue(const QString& AName);
void ClearVar(const QString& AName);
QString GetVar(const QString& AName);
bool GetVarBool(const QString& AName);
void SetTempVar(const QString& AName, const QString& AValue);

// ---------------------------------------------------------------------------
// Unit life cycle of OrvelUtils (run by InitUnits / FinalizeUnits)

void InitOrvelUtils();
void FinalizeOrvelUtils();
// The encoded-constants generator, a development aid: it reads its input into a table of its own,
// so it may run beside the program's work (the program runs it once its window shows).
void RunEncodedConstantsGenerator();

} // namespace zelvo
