#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace quillory {

// Base of every failure Quillory raises. `what()` is the display text that the
// user, the host and the debug log see, so it is composed once, at construction.
class Exception : public std::exception {
public:
    const char *what() const noexcept override { return m_utf8.constData(); }
    QString displayText() const { return m_text; }

protected:
    explicit Exception(QString displayText);

private:
    QString m_text;
    QByteArray m_utf8;
};

// "Bad state: <message>"
class StateError : public Exception {
public:
    explicit StateError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "Invalid argument(s): <message>"
class ArgumentError : public Exception {
public:
    explicit ArgumentError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "HttpException: <message>, uri = <uri>"
class HttpException : public Exception {
public:
    HttpException(const QString &message, const QString &uri);
    QString message() const { return m_message; }
    QString uri() const { return m_uri; }

private:
    QString m_message;
    QString m_uri;
};

// "FormatException: <message>"
class FormatException : public Exception {
public:
    explicit FormatException(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "Unsupported operation: <message>"
class UnsupportedError : public Exception {
public:
    explicit UnsupportedError(const QString &message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "FileSystemException: <message>, path = '<path>' (OS Error: <description>, errno = <n>)"
class FileSystemException : public Exception {
public:
    FileSystemException(const QString &message, const QString &path, int osErrorCode = 0);
    QString message() const { return m_message; }
    QString path() const { return m_path; }
    int osErrorCode() const { return m_osErrorCode; }

private:
    QString m_message;
    QString m_path;
    int m_osErrorCode;
};

// An error reply on the native channel: a code, a message and details (always
// null in Quillory's protocol). "PlatformException(<code>, <message>, null, null)"
class PlatformException : public Exception {
public:
    PlatformException(const QString &code, const QString &message);
    QString code() const { return m_code; }
    QString message() const { return m_message; }

private:
    QString m_code;
    QString m_message;
};

// The channel's not-implemented reply: the other side has no handler for the method.
class MissingPluginException : public Exception {
public:
    MissingPluginException(const QString &method, const QString &channel);
};

// Display text of any exception: our own, or a foreign std::exception.
QString describeException(const std::exception_ptr &error);

}  // namespace quillory
