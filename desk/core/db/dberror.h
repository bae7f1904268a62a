#pragma once
// The outcome of a call that writes or changes a database: success, or a
// failure with its kind and a message a user can be shown. The class is
// [[nodiscard]], so the compiler names every call whose outcome is dropped;
// where one may be dropped, the caller writes (void) and says why.

#include <QString>

namespace core::db {

// What went wrong, as callers need to tell it apart.
enum class ErrorKind {
    None,
    Statement,      // the statement or its values were refused
    File,           // the file or disk failed: full, damaged, read-only, locked
    ConnectionLost, // the server went away
    Changed,        // another desk changed or locked the rows
};

class [[nodiscard]] Status {
public:
    Status() = default; // success
    Status(ErrorKind kind, QString message)
        : kind_(kind)
        , message_(std::move(message)) {}

    bool ok() const { return kind_ == ErrorKind::None; }
    explicit operator bool() const { return ok(); }
    ErrorKind kind() const { return kind_; }
    const QString& message() const { return message_; }

    // The disk, the file or the server failed: the whole unit of work is
    // lost, not just the one statement.
    bool lostUnitOfWork() const {
        return kind_ == ErrorKind::File || kind_ == ErrorKind::ConnectionLost ||
               kind_ == ErrorKind::Changed;
    }

private:
    ErrorKind kind_ = ErrorKind::None;
    QString message_;
};

// A short name of a kind, for logs and test messages.
inline const char* kindName(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::None:
        return "none";
    case ErrorKind::Statement:
        return "statement";
    case ErrorKind::File:
        return "file";
    case ErrorKind::ConnectionLost:
        return "connection lost";
    case ErrorKind::Changed:
        return "changed";
    }
    return "?";
}

} // namespace core::db
