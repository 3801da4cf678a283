#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace ilvo {

// A value or an error text. Host operations report failures this way instead of
// throwing, because a command's failure is a text handed back to the page.
template <typename T> class Result
{
public:
    Result(T value)
        : m_value(std::move(value))
    {
    }
    static Result failure(QString error) { return Result(std::nullopt, std::move(error)); }

    bool ok() const { return m_value.has_value(); }
    const T &value() const { return *m_value; }
    T &value() { return *m_value; }
    const QString &error() const { return m_error; }

private:
    Result(std::nullopt_t, QString error)
        : m_error(std::move(error))
    {
    }
    std::optional<T> m_value;
    QString m_error;
};

template <> class Result<void>
{
public:
    Result() = default;
    static Result failure(QString error)
    {
        Result r;
        r.m_ok = false;
        r.m_error = std::move(error);
        return r;
    }

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }

private:
    bool m_ok = true;
    QString m_error;
};

} // namespace ilvo
