#pragma once
#include <QString>
#include <stdexcept>

namespace zel {

// Every failure is an exception carrying the text the user is shown.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &text() const { return text_; }

private:
    QString text_;
};

// A profile value that is no whole number (an empty or missing DB_PORT among them).
class ConversionError : public Error {
public:
    using Error::Error;
};

class DbError : public Error {
public:
    DbError(const QString &text, const QString &nativeCode = {}, bool linkLost = false)
        : Error(text), nativeCode_(nativeCode), linkLost_(linkLost) {}
    const QString &nativeCode() const { return nativeCode_; }
    // The link to the server was found dead (MySQL 2006/2013, ODBC 08S01 and the like).
    bool linkLost() const { return linkLost_; }

private:
    QString nativeCode_;
    bool linkLost_;
};

// Text of any exception, for the error boxes.
inline QString errorText(const std::exception &e)
{
    if (auto *z = dynamic_cast<const Error *>(&e))
        return z->text();
    return QString::fromUtf8(e.what());
}

}  // namespace zel
