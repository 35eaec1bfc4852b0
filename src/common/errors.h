#pragma once

#include <QString>
#include <stdexcept>

namespace kesp {

// Base of every failure that stops an operation; the window that started the
// operation catches it and shows its text to the user.
class Error : public std::runtime_error
{
public:
    explicit Error(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The database cannot be used at all (missing, unreadable, not ours, read-only).
class DatabaseOpenError : public Error
{
public:
    using Error::Error;
};

// A statement or a write failed.
class DatabaseError : public Error
{
public:
    using Error::Error;
};

// The engine could not take the write lock in time: another program holds it.
class DatabaseBusyError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A write changed no row: the document or list row was deleted meanwhile, normally by
// another copy of the program on the same file. Nothing of the write was stored.
class RowGoneError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A write found a column it changes changed meanwhile by another user, after the writer
// read it. Nothing of the write was stored.
class RowChangedError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

// A value does not fit its column (too long, wrong kind).
class ValueError : public Error
{
public:
    using Error::Error;
};

} // namespace kesp
