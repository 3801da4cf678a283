#include "services/autostart_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

namespace ilvo {

namespace {

// One argument of an Exec line: in double quotes, with ", `, $ and \ escaped
// by a backslash, and % doubled so it is never read as a field code.
QString quoteExecArgument(const QString &argument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
        if (c == u'%')
            quoted += u'%';
    }
    return quoted + u'"';
}

// A value of the desktop entry format: a backslash is written doubled, and
// line breaks cannot appear literally.
QString escapeValue(const QString &value)
{
    QString escaped;
    for (const QChar c : value) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

XdgAutostart::XdgAutostart(AutostartEntry entry, QString configHome)
    : m_entry(std::move(entry))
    , m_configHome(std::move(configHome))
{
}

QString XdgAutostart::filePath() const
{
    const QString home = m_configHome.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : m_configHome;
    return home + QStringLiteral("/autostart/") + m_entry.identifier + QStringLiteral(".desktop");
}

QByteArray XdgAutostart::desktopFile() const
{
    // The path is always quoted; a plain argument such as "--hidden" needs no quotes.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./:=,+@-]+$"));
    QStringList exec { quoteExecArgument(m_entry.program) };
    for (const QString &argument : m_entry.arguments)
        exec << (plain.match(argument).hasMatch() ? argument : quoteExecArgument(argument));
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Version=1.0\n"
                                        "Name=%1\n"
                                        "Comment=%1 startup script\n"
                                        "Exec=%2\n"
                                        "StartupNotify=false\n"
                                        "Terminal=false\n")
                             .arg(escapeValue(m_entry.name), escapeValue(exec.join(u' ')));
    return text.toUtf8();
}

Result<void> XdgAutostart::enable()
{
    const QString path = filePath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return Result<void>::failure(QStringLiteral("cannot create the folder of %1").arg(path));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result<void>::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    file.write(desktopFile());
    if (!file.commit())
        return Result<void>::failure(
            QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    return {};
}

Result<void> XdgAutostart::disable()
{
    QFile file(filePath());
    if (file.exists() && !file.remove())
        return Result<void>::failure(
            QStringLiteral("cannot remove %1: %2").arg(file.fileName(), file.errorString()));
    return {};
}

Result<bool> XdgAutostart::isEnabled() const
{
    return QFile::exists(filePath());
}

std::unique_ptr<Autostart> createAutostart(const AutostartEntry &entry)
{
    return std::make_unique<XdgAutostart>(entry);
}

} // namespace ilvo
