#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// Base of every error the program raises with a message meant for the user.
// Commands catch it and show its Message() after their own prefix.
class EJotterlyException : public std::exception {
public:
    explicit EJotterlyException(QString message);
    const QString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FUtf8.constData(); }

private:
    QString FMessage;
    QByteArray FUtf8;
};

// A failed file-system call; the message is the system's own error text.
class EOSError : public EJotterlyException {
public:
    using EJotterlyException::EJotterlyException;
    // Message for the current errno, naming the file it concerns.
    static EOSError FromErrno(int error, const QString &fileName);
};
