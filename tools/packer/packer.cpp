// Packs every file of the built UI folder into one C++ source: a table of
// { path, content type, brotli bytes, compressed size, size }, sorted by path.
// index.html gets the host's content-security policy, built from the station
// profile's hosts, as a meta element.
//
// ilvo_packer --dist <ui dist folder> --profile <station/x.json> --out <file.cpp>

#include "config/contentpolicy.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <brotli/encode.h>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

// ---- input --------------------------------------------------------------

struct Options
{
    QString dist;
    QString profile;
    QString out;
};

std::optional<Options> parseOptions(const QStringList &args)
{
    Options options;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == u"--dist")
            options.dist = args[i + 1];
        else if (args[i] == u"--profile")
            options.profile = args[i + 1];
        else if (args[i] == u"--out")
            options.out = args[i + 1];
        else
            return std::nullopt;
    }
    if (args.size() % 2 == 0 || options.dist.isEmpty() || options.profile.isEmpty()
        || options.out.isEmpty())
        return std::nullopt;
    return options;
}

bool fail(const QString &message)
{
    std::fprintf(stderr, "ilvo_packer: %s\n", qPrintable(message));
    return false;
}

std::optional<ilvo::PolicyHosts> readHosts(const QString &profilePath)
{
    QFile file(profilePath);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(QStringLiteral("cannot read %1").arg(profilePath));
        return std::nullopt;
    }
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject hosts = doc.object().value(u"hosts").toObject();
    ilvo::PolicyHosts result { hosts.value(u"radioServer").toString(),
        hosts.value(u"website").toString() };
    if (error.error != QJsonParseError::NoError || result.radioServer.isEmpty()
        || result.website.isEmpty()) {
        fail(QStringLiteral("%1: needs hosts.radioServer and hosts.website").arg(profilePath));
        return std::nullopt;
    }
    return result;
}

QByteArray contentType(const QString &path)
{
    static const std::map<QString, QByteArray> types {
        { QStringLiteral("html"), "text/html" },
        { QStringLiteral("js"), "text/javascript" },
        { QStringLiteral("mjs"), "text/javascript" },
        { QStringLiteral("css"), "text/css" },
        { QStringLiteral("json"), "application/json" },
        { QStringLiteral("png"), "image/png" },
        { QStringLiteral("svg"), "image/svg+xml" },
        { QStringLiteral("ico"), "image/x-icon" },
        { QStringLiteral("webp"), "image/webp" },
        { QStringLiteral("jpg"), "image/jpeg" },
        { QStringLiteral("woff2"), "font/woff2" },
        { QStringLiteral("woff"), "font/woff" },
        { QStringLiteral("txt"), "text/plain" },
    };
    const auto it = types.find(path.section(u'.', -1).toLower());
    return it == types.end() ? QByteArray("application/octet-stream") : it->second;
}

// A table path is plain: ASCII letters, digits and "-_./", no empty or dot
// segments, so the host's look-up never has to interpret it.
bool isPlainPath(const QString &path)
{
    for (const QChar c : path) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && !QStringView(u"-_./").contains(c))
            return false;
    }
    const auto segments = QStringView(path).mid(1).split(u'/');
    for (const QStringView segment : segments) {
        if (segment.isEmpty() || segment == u"." || segment == u"..")
            return false;
    }
    return path.startsWith(u'/');
}

// ---- output -------------------------------------------------------------

struct Document
{
    QByteArray path;
    QByteArray contentType;
    QByteArray compressed;
    qsizetype size = 0;
};

std::optional<QByteArray> compress(const QByteArray &data, const QByteArray &type)
{
    const BrotliEncoderMode mode = type.startsWith("font/")   ? BROTLI_MODE_FONT
        : (type.startsWith("text/") || type.endsWith("json")) ? BROTLI_MODE_TEXT
                                                              : BROTLI_MODE_GENERIC;
    std::size_t size = BrotliEncoderMaxCompressedSize(std::size_t(data.size()));
    if (size == 0)
        size = 64; // the empty input still needs a few bytes of stream
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode,
            std::size_t(data.size()), reinterpret_cast<const std::uint8_t *>(data.constData()),
            &size, reinterpret_cast<std::uint8_t *>(out.data())))
        return std::nullopt;
    out.truncate(qsizetype(size));
    return out;
}

std::string cString(const QByteArray &text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

QByteArray source(const std::map<QByteArray, Document> &documents)
{
    std::string out = "// Generated by ilvo_packer from the built UI; do not edit.\n"
                      "#include \"config/documents.h\"\n\nnamespace {\n\n";
    int index = 0;
    for (const auto &[path, doc] : documents) {
        out += "// " + path.toStdString() + "\n";
        out += "const unsigned char document" + std::to_string(index++) + "[] = {";
        for (qsizetype i = 0; i < doc.compressed.size(); ++i) {
            out += (i % 24 == 0) ? "\n    " : " ";
            out += std::to_string(static_cast<unsigned char>(doc.compressed[i])) + ',';
        }
        out += "\n};\n\n";
    }
    out += "const ilvo::EmbeddedDocument table[] = {\n";
    index = 0;
    for (const auto &[path, doc] : documents) {
        out += "    { " + cString(path) + ", " + cString(doc.contentType) + ", document"
            + std::to_string(index++) + ", " + std::to_string(doc.compressed.size()) + ", "
            + std::to_string(doc.size) + " },\n";
    }
    out += "};\n\n} // namespace\n\nnamespace ilvo {\n\n"
           "std::span<const EmbeddedDocument> embeddedDocuments()\n{\n    return table;\n}\n\n"
           "} // namespace ilvo\n";
    return QByteArray::fromStdString(out);
}

// ---- packing ------------------------------------------------------------

bool pack(const Options &options)
{
    const auto hosts = readHosts(options.profile);
    if (!hosts)
        return false;
    const QDir dist(options.dist);
    if (!dist.exists())
        return fail(QStringLiteral("no folder %1").arg(options.dist));

    std::map<QByteArray, Document> documents;
    QDirIterator it(dist.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = u'/' + dist.relativeFilePath(file);
        if (!isPlainPath(path))
            return fail(QStringLiteral("%1: file name outside [A-Za-z0-9-_.]").arg(path));
        QFile input(file);
        if (!input.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read %1").arg(file));
        QByteArray data = input.readAll();
        if (path == u"/index.html") {
            data = ilvo::withContentPolicy(data, ilvo::contentSecurityPolicy(*hosts));
            if (data.isEmpty())
                return fail(QStringLiteral("index.html has no <head> for the policy"));
        }
        Document doc { path.toLatin1(), contentType(path), {}, data.size() };
        const auto compressed = compress(data, doc.contentType);
        if (!compressed)
            return fail(QStringLiteral("brotli failed on %1").arg(path));
        doc.compressed = *compressed;
        documents.emplace(doc.path, std::move(doc));
    }
    if (!documents.contains("/index.html"))
        return fail(QStringLiteral("%1 has no index.html").arg(options.dist));

    QSaveFile output(options.out);
    if (!output.open(QIODevice::WriteOnly) || output.write(source(documents)) < 0
        || !output.commit())
        return fail(QStringLiteral("cannot write %1").arg(options.out));
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto options = parseOptions(app.arguments());
    if (!options) {
        std::fprintf(stderr,
            "usage: ilvo_packer --dist <folder> --profile <station.json> --out <file.cpp>\n");
        return 2;
    }
    return pack(*options) ? 0 : 1;
}
