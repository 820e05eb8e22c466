#include "Errors.h"

#include <cstring>

namespace quillory {

using namespace Qt::StringLiterals;

Exception::Exception(QString displayText)
    : m_text(std::move(displayText)), m_utf8(m_text.toUtf8()) {}

StateError::StateError(const QString &message)
    : Exception(u"Bad state: "_s + message), m_message(message) {}

ArgumentError::ArgumentError(const QString &message)
    : Exception(u"Invalid argument(s): "_s + message), m_message(message) {}

HttpException::HttpException(const QString &message, const QString &uri)
    : Exception(u"HttpException: "_s + message + u", uri = "_s + uri),
      m_message(message), m_uri(uri) {}

FormatException::FormatException(const QString &message)
    : Exception(u"FormatException: "_s + message), m_message(message) {}

UnsupportedError::UnsupportedError(const QString &message)
    : Exception(u"Unsupported operation: "_s + message), m_message(message) {}

namespace {
QString fileSystemText(const QString &message, const QString &path, int osErrorCode) {
    QString text = u"FileSystemException: "_s + message + u", path = '"_s + path + u"'"_s;
    if (osErrorCode != 0) {
        text += u" (OS Error: "_s + QString::fromLocal8Bit(std::strerror(osErrorCode))
                + u", errno = "_s + QString::number(osErrorCode) + u")"_s;
    }
    return text;
}
}  // namespace

FileSystemException::FileSystemException(const QString &message, const QString &path, int osErrorCode)
    : Exception(fileSystemText(message, path, osErrorCode)),
      m_message(message), m_path(path), m_osErrorCode(osErrorCode) {}

PlatformException::PlatformException(const QString &code, const QString &message)
    : Exception(u"PlatformException("_s + code + u", "_s + message + u", null, null)"_s),
      m_code(code), m_message(message) {}

MissingPluginException::MissingPluginException(const QString &method, const QString &channel)
    : Exception(u"MissingPluginException(No implementation found for method "_s + method
                + u" on channel "_s + channel + u")"_s) {}

QString describeException(const std::exception_ptr &error) {
    try {
        std::rethrow_exception(error);
    } catch (const Exception &e) {
        return e.displayText();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

}  // namespace quillory
