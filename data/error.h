#pragma once

#include <QString>
#include <exception>

// Base of every failure the program reports: an exception that carries a message text,
// shown to the operator as it stands.
class Error : public std::exception {
public:
  explicit Error(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}

  const QString &message() const { return message_; }
  const char *what() const noexcept override { return utf8_.constData(); }

private:
  QString message_;
  QByteArray utf8_;
};

// A positional format text that does not fit its arguments.
class EFormatError : public Error {
public:
  using Error::Error;
};

// A file that cannot be opened, created or written.
class EFileError : public Error {
public:
  using Error::Error;
};
