/*
 * Defines the failures that image compression throws, with the recorded code and the retry
 * decision carried by the class itself. A handler can catch the base type and ask errorCode(),
 * isRetryable() and toString() without knowing which subclass it holds. Bad input and unsupported
 * formats refuse a retry; the other subclasses inherit the base's yes. The timeout, state and
 * argument errors stand outside that hierarchy, so a catch of the base type lets them pass.
 * errorText() turns either group into text.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

#include <optional>
#include <stdexcept>

// Base failure of the compression package; the class decides the recorded error code and
// whether a failed run may be retried.
class ImageCompressionException : public std::runtime_error {
public:
  // The message is held twice: as UTF-8 bytes for what(), and as a QString so that message() can
  // return a reference without converting.
  explicit ImageCompressionException(const QString& message, std::optional<QString> code = std::nullopt)
      : std::runtime_error(message.toStdString()), m_message(message), m_code(std::move(code)) {}
  [[nodiscard]] const QString& message() const { return m_message; }
  // A detail given by the thrower, separate from errorCode(), which is fixed per class. It is
  // empty unless the constructor received one; of the subclasses here, InvalidInputImageException
  // alone passes it on.
  [[nodiscard]] const std::optional<QString>& code() const { return m_code; }
  [[nodiscard]] virtual QString typeName() const { return u"ImageCompressionException"_s; }
  // The code the executor records for this class.
  [[nodiscard]] virtual QString errorCode() const { return u"image_compress_failed"_s; }
  [[nodiscard]] virtual bool isRetryable() const { return true; }
  // "<TypeName>: <message>".
  [[nodiscard]] QString toString() const { return typeName() + u": "_s + m_message; }

private:
  QString m_message;
  std::optional<QString> m_code;
};

class InvalidInputImageException : public ImageCompressionException {
public:
  // The code is required here, unlike in the base, so each throw must say what was wrong with the
  // input.
  InvalidInputImageException(const QString& message, const QString& code) : ImageCompressionException(message, code) {}
  [[nodiscard]] QString typeName() const override { return u"InvalidInputImageException"_s; }
  [[nodiscard]] QString errorCode() const override { return u"invalid_input_image"_s; }
  [[nodiscard]] bool isRetryable() const override { return false; }
};

class UnsupportedImageFormatException : public ImageCompressionException {
public:
  explicit UnsupportedImageFormatException(const QString& message) : ImageCompressionException(message) {}
  [[nodiscard]] QString typeName() const override { return u"UnsupportedImageFormatException"_s; }
  [[nodiscard]] QString errorCode() const override { return u"unsupported_image_format"_s; }
  [[nodiscard]] bool isRetryable() const override { return false; }
};

// isRetryable() is not overridden, so a failed analysis may run again.
class ImageAnalyzeFailedException : public ImageCompressionException {
public:
  explicit ImageAnalyzeFailedException(const QString& message) : ImageCompressionException(message) {}
  [[nodiscard]] QString typeName() const override { return u"ImageAnalyzeFailedException"_s; }
  [[nodiscard]] QString errorCode() const override { return u"image_analyze_failed"_s; }
};

class ImageCompressFailedException : public ImageCompressionException {
public:
  explicit ImageCompressFailedException(const QString& message) : ImageCompressionException(message) {}
  [[nodiscard]] QString typeName() const override { return u"ImageCompressFailedException"_s; }
  // Equal to the base default, so the recorded code cannot tell this class from a plain
  // ImageCompressionException; typeName() can.
  [[nodiscard]] QString errorCode() const override { return u"image_compress_failed"_s; }
};

class OutputValidationFailedException : public ImageCompressionException {
public:
  explicit OutputValidationFailedException(const QString& message) : ImageCompressionException(message) {}
  [[nodiscard]] QString typeName() const override { return u"OutputValidationFailedException"_s; }
  [[nodiscard]] QString errorCode() const override { return u"output_validation_failed"_s; }
};

// A piece of picture work ran out of its active time; callers tell it from other failures.
class ImageTimeoutError : public std::runtime_error {
public:
  // The seconds are stored beside the message and not added to it; a caller that wants them in the
  // text must put them there.
  ImageTimeoutError(const QString& message, int seconds)
      : std::runtime_error(message.toStdString()), m_message(message), m_seconds(seconds) {}
  [[nodiscard]] const QString& message() const { return m_message; }
  [[nodiscard]] int seconds() const { return m_seconds; }

private:
  QString m_message;
  int m_seconds;
};

// A state error of the engine ("Image preparation already running" and the like).
class CompressionStateError : public std::runtime_error {
public:
  explicit CompressionStateError(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  [[nodiscard]] const QString& message() const { return m_message; }

private:
  QString m_message;
};

// A bad argument ("runtimeVersion: must not be empty").
class CompressionArgumentError : public std::invalid_argument {
public:
  // what() joins both parts as "name: message", while message() returns the second part alone.
  // Code that prints message() has to add name() itself.
  CompressionArgumentError(const QString& name, const QString& message)
      : std::invalid_argument(QString(name + u": "_s + message).toStdString()), m_name(name), m_message(message) {}
  [[nodiscard]] const QString& name() const { return m_name; }
  [[nodiscard]] const QString& message() const { return m_message; }

private:
  QString m_name, m_message;
};

// The text form of any error for messages ("Native compression failed: " + text).
QString errorText(const std::exception_ptr& error);
