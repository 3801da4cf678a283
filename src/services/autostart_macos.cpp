#include "services/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ilvo {

namespace {

QString xmlEscaped(const QString &text)
{
    return text.toHtmlEscaped();
}

// A LaunchAgent in ~/Library/LaunchAgents that runs the executable at log-in.
class LaunchAgentAutostart : public Autostart
{
public:
    explicit LaunchAgentAutostart(AutostartEntry entry)
        : m_entry(std::move(entry))
    {
    }

    Result<void> enable() override
    {
        const QString path = plistPath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QString arguments
            = QStringLiteral("    <string>%1</string>\n").arg(xmlEscaped(m_entry.program));
        for (const QString &argument : m_entry.arguments)
            arguments += QStringLiteral("    <string>%1</string>\n").arg(xmlEscaped(argument));
        const QString plist
            = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n<dict>\n"
                             "  <key>Label</key>\n  <string>%1</string>\n"
                             "  <key>ProgramArguments</key>\n  <array>\n%2  </array>\n"
                             "  <key>RunAtLoad</key>\n  <true/>\n"
                             "</dict>\n</plist>\n")
                  .arg(xmlEscaped(m_entry.identifier), arguments);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return Result<void>::failure(
                QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        file.write(plist.toUtf8());
        if (!file.commit())
            return Result<void>::failure(
                QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
        return {};
    }

    Result<void> disable() override
    {
        QFile file(plistPath());
        if (file.exists() && !file.remove())
            return Result<void>::failure(QStringLiteral("cannot remove %1").arg(file.fileName()));
        return {};
    }

    Result<bool> isEnabled() const override { return QFile::exists(plistPath()); }

private:
    QString plistPath() const
    {
        return QDir::homePath() + QStringLiteral("/Library/LaunchAgents/") + m_entry.identifier
            + QStringLiteral(".plist");
    }

    AutostartEntry m_entry;
};

} // namespace

std::unique_ptr<Autostart> createAutostart(const AutostartEntry &entry)
{
    return std::make_unique<LaunchAgentAutostart>(entry);
}

} // namespace ilvo
