#pragma once

#include <exception>
#include <string>

// The system's exception class and its kinds. Messages are UTF-8 texts meant for the user.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_message(std::move(message)) {}
    const char* what() const noexcept override { return m_message.c_str(); }
    const std::string& message() const noexcept { return m_message; }

private:
    std::string m_message;
};

// A text, date or time that cannot be converted ("'x' is not a valid integer value").
class EConvertError : public Exception { using Exception::Exception; };
// A file that cannot be created or written (also a save that could not be committed).
class EFCreateError : public Exception { using Exception::Exception; };
// A file that cannot be opened for reading.
class EFOpenError : public Exception { using Exception::Exception; };
// A registry value that is missing where it must exist, or of another kind than asked for.
class ERegistryException : public Exception { using Exception::Exception; };
// A zip archive that cannot be read or written.
class EArchiveError : public Exception { using Exception::Exception; };
// A failure told by one of the program's fixed Spanish texts, which is also that text's id in the
// message catalogue: the trace writes it as it stands, the user reads it translated (a card file that
// cannot be opened, drives that cannot be listed, a command not available yet).
class EFixedTextError : public Exception { using Exception::Exception; };

// An XML document that does not parse; line and column are 1-based, 0 when unknown.
class EXmlParseError : public Exception {
public:
    EXmlParseError(std::string message, int line, int column)
        : Exception(std::move(message)), m_line(line), m_column(column) {}
    int line() const noexcept { return m_line; }
    int column() const noexcept { return m_column; }

private:
    int m_line;
    int m_column;
};
