#include "app/cli_options.h"

#include "app/cli_session.h"
#include "core/sites/site_store.h"
#include "core/tasks/task_archive.h"

#include <QFile>

#include <QFileInfo>

#include <QUrl>

QString cliUsage() {
    return QStringLiteral(
        "usage: corvane-cli [--home DIR] [-v] [--yes] COMMAND ...\n"
        "  sites                  list the defined sites\n"
        "  add-site NAME SITE     define a site (its path becomes the start folder)\n"
        "  pwd SITE               log in and print the folder the server reports\n"
        "  ls SITE                list a site folder\n"
        "  get SITE LOCALDIR      download a file or folder into a local folder\n"
        "  put LOCAL SITE         upload a file or folder into a site folder\n"
        "  mkdir SITE | rm SITE | mv SITE NEWPATH\n"
        "  tasks                  the interrupted tasks, newest first\n"
        "  resume TASKFILE        continue an interrupted task (a name from tasks)\n"
        "  update LOCALDIR SITE   make a site folder match a local folder: upload\n"
        "                         what is new or newer, delete what is gone locally\n"
        "SITE is ftp://user:pass@host:port/path, ftpes://... (explicit TLS required)\n"
        "  or SITENAME:/path (from ftpsite.dat)\n"
        "  -v    print the control connection's transcript on stderr\n"
        "  -vv   and the connection's state changes with it\n"
        "  --yes answer Yes to the program's questions (default No)\n"
        "  --dry-run  with update: print what it would do, change nothing\n"
        "  --segments N  with get: files of 128 KiB and more over N connections (1-5)\n"
        "  --active | --passive  data connections by PORT or by PASV (default: passive,\n"
        "                         active when the server refuses it; see corvane.ini)\n"
        "  --encoding auto|utf8|gbk  names on the wire (default: UTF-8 when the server\n"
        "                         lists it among its features, else code page 936)\n"
        "  --trust FINGERPRINT  take the server certificate with this SHA-256\n"
        "                         fingerprint though nothing vouches for it\n");
}

namespace {

// An option that stands alone; false when `a` is none of them.
bool takeFlag(const QString& a, CliOptions& options) {
    if (a == QLatin1String("-v") || a == QLatin1String("-vv")) {
        options.verbose = true;
        options.traceStates = a == QLatin1String("-vv");
    } else if (a == QLatin1String("--yes")) {
        options.yes = true;
    } else if (a == QLatin1String("--dry-run")) {
        options.dryRun = true;
    } else if (a == QLatin1String("--active")) {
        options.dataMode = DataMode::Active;
    } else if (a == QLatin1String("--passive")) {
        options.dataMode = DataMode::Passive;
    } else {
        return false;
    }
    return true;
}

// The value of option `a`, taken into `options`; the problem with it, or
// empty when it was taken.
QString takeValue(const QString& a, const std::optional<QString>& value, CliOptions& options) {
    const QString v = value.value_or(QString());
    if (a == QLatin1String("--home")) {
        if (!value)
            return QStringLiteral("--home needs a folder");
        options.home = v;
    } else if (a == QLatin1String("--encoding")) {
        const QString name = v.toLower();
        if (name == QLatin1String("auto"))
            options.encoding = WireText::Choice::Auto;
        else if (name == QLatin1String("utf8") || name == QLatin1String("utf-8"))
            options.encoding = WireText::Choice::Utf8;
        else if (name == QLatin1String("gbk"))
            options.encoding = WireText::Choice::Gbk;
        else
            return QStringLiteral("--encoding takes auto, utf8 or gbk");
    } else if (a == QLatin1String("--trust")) {
        const QString fingerprint = normalizedFingerprint(v);
        if (fingerprint.isEmpty())
            return QStringLiteral("--trust takes a SHA-256 fingerprint (AB:CD:...)");
        options.trust << fingerprint;
    } else if (a == QLatin1String("--segments")) {
        bool number = false;
        options.segments = v.toInt(&number);
        if (!number || options.segments < 1 || options.segments > 5)
            return QStringLiteral("--segments takes 1 to 5");
    }
    return {};
}

bool takesValue(const QString& a) {
    return a == QLatin1String("--home") || a == QLatin1String("--encoding") ||
           a == QLatin1String("--trust") || a == QLatin1String("--segments");
}

} // namespace

std::optional<CliOptions> parseCliOptions(const QStringList& args, QString* error) {
    CliOptions options;
    int i = 0;
    for (; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (takeFlag(a, options))
            continue;
        if (takesValue(a)) {
            ++i;
            *error =
                takeValue(a, i < args.size() ? std::optional(args.at(i)) : std::nullopt, options);
            if (!error->isEmpty())
                return std::nullopt;
        } else if (a.startsWith(QLatin1Char('-'))) {
            *error = QStringLiteral("unknown option ") + a;
            return std::nullopt;
        } else {
            break;
        }
    }
    if (i >= args.size()) {
        *error = QStringLiteral("no command given");
        return std::nullopt;
    }
    options.command = args.at(i);
    options.arguments = args.mid(i + 1);
    return options;
}

namespace {

std::optional<SiteAddress> definedSite(const QString& text, const QString& programDir,
                                       QString* error) {
    const qsizetype colon = text.indexOf(QStringLiteral(":/"));
    const QString name = text.left(colon);
    for (const SiteRecord& site : SiteStore::load(programDir + QStringLiteral("ftpsite.dat"))) {
        if (site.name != name)
            continue;
        // A port beyond 16 bits names no port: refused, never wrapped.
        if (const QString problem = site.portProblem(); !problem.isEmpty()) {
            *error = name + QStringLiteral(": ") + problem;
            return std::nullopt;
        }
        SiteAddress address;
        address.host = site.address;
        address.port = site.portNumber();
        address.user = site.user;
        address.password = site.password;
        address.account = site.account;
        address.path = text.mid(colon + 1);
        address.encoding = site.encoding;
        address.tls = site.tls;
        return address;
    }
    *error = QStringLiteral("no site named ") + name;
    return std::nullopt;
}

// A task file by its name in the program folder, or by its path: the site
// to log in to comes from the file itself.
std::optional<CliCommand> resumeCommand(const QString& argument, const QString& programDir,
                                        QString* error) {
    const QFileInfo given(argument);
    const QFileInfo info = given.exists() ? given : QFileInfo(programDir + argument);
    QFile file(info.absoluteFilePath());
    std::optional<TaskContents> header;
    if (info.isFile() && file.open(QIODevice::ReadOnly))
        header = TaskArchive::decodeHeader(file.read(1 << 20));
    if (!header || header->port < 1 || header->port > 65535) {
        *error = QStringLiteral("not a task file: ") + argument;
        return std::nullopt;
    }
    CliCommand command;
    command.kind = CliCommand::Resume;
    command.site.host = header->site;
    command.site.port = header->port;
    command.site.user = header->user;
    command.site.password = header->password;
    command.site.account = header->user;
    command.site.path = QStringLiteral("/");
    command.site.tls = tlsModeOfServer(SiteStore::load(programDir + QStringLiteral("ftpsite.dat")),
                                       header->site, header->port);
    command.taskFolder = info.absolutePath() + QLatin1Char('/');
    command.taskFile = info.fileName();
    return command;
}

// An ftp:// or ftpes:// address.
std::optional<SiteAddress> parseUrl(const QString& text, QString* error) {
    QUrl url(text, QUrl::StrictMode);
    const bool tls = url.scheme() == QLatin1String("ftpes");
    if (!url.isValid() || !(tls || url.scheme() == QLatin1String("ftp")) || url.host().isEmpty()) {
        *error = QStringLiteral("not an ftp:// or ftpes:// address: ") + text;
        return std::nullopt;
    }
    SiteAddress site;
    site.tls = tls ? TlsMode::Required : TlsMode::Off;
    site.host = url.host();
    site.port = url.port(21);
    site.user = url.userName(QUrl::FullyDecoded);
    site.password = url.password(QUrl::FullyDecoded);
    if (site.user.isEmpty())
        site.user = QStringLiteral("anonymous");
    // Escapes are undone byte by byte: "%E9" names the byte 0xE9 even where
    // it is no UTF-8, so a name the server listed unreadably can be named.
    site.path =
        WireText(WireText::Encoding::Utf8)
            .decode(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    if (site.path.isEmpty())
        site.path = QStringLiteral("/");
    return site;
}

} // namespace

QString normalizedFingerprint(const QString& text) {
    QString hex = text.trimmed().toUpper();
    const qsizetype label = hex.indexOf(QLatin1Char('='));
    if (label >= 0)
        hex = hex.mid(label + 1);
    const QByteArray digits = hex.remove(QLatin1Char(':')).toLatin1();
    const QByteArray digest = QByteArray::fromHex(digits);
    if (digest.size() != 32 || digest.toHex().toUpper() != digits)
        return {}; // not 64 hex digits
    return QString::fromLatin1(digest.toHex(':').toUpper());
}

std::optional<SiteAddress> parseSiteAddress(const QString& text, const QString& programDir,
                                            QString* error) {
    const bool url =
        text.startsWith(QLatin1String("ftp://")) || text.startsWith(QLatin1String("ftpes://"));
    if (!url && text.indexOf(QStringLiteral(":/")) > 0)
        return definedSite(text, programDir, error);
    return parseUrl(text, error);
}

std::optional<CliCommand> parseCliCommand(const CliOptions& options, const QString& programDir,
                                          QString* error) {
    if (options.command == QLatin1String("sites")) {
        if (!options.arguments.isEmpty()) {
            *error = QStringLiteral("sites takes no arguments");
            return std::nullopt;
        }
        CliCommand command;
        command.kind = CliCommand::Sites;
        return command;
    }
    if (options.command == QLatin1String("add-site")) {
        if (options.arguments.size() != 2 || options.arguments.at(0).trimmed().isEmpty()) {
            *error = QStringLiteral("add-site takes a name and an ftp:// address");
            return std::nullopt;
        }
        auto site = parseSiteAddress(options.arguments.at(1), programDir, error);
        if (!site)
            return std::nullopt;
        CliCommand command;
        command.kind = CliCommand::AddSite;
        command.site = *site;
        command.newPath = options.arguments.at(0).trimmed(); // the site's name
        return command;
    }
    if (options.command == QLatin1String("tasks")) {
        if (!options.arguments.isEmpty()) {
            *error = QStringLiteral("tasks takes no arguments");
            return std::nullopt;
        }
        CliCommand command;
        command.kind = CliCommand::Tasks;
        return command;
    }
    if (options.command == QLatin1String("resume")) {
        if (options.arguments.size() != 1) {
            *error = QStringLiteral("resume takes a task file");
            return std::nullopt;
        }
        return resumeCommand(options.arguments.first(), programDir, error);
    }
    static const QList<std::tuple<QString, CliCommand::Kind, int>> commands = {
        {"pwd", CliCommand::Pwd, 1},          {"ls", CliCommand::List, 1},
        {"get", CliCommand::Get, 2},          {"put", CliCommand::Put, 2},
        {"mkdir", CliCommand::MakeFolder, 1}, {"rm", CliCommand::Remove, 1},
        {"mv", CliCommand::Rename, 2},        {"update", CliCommand::Update, 2}};
    const QStringList& args = options.arguments;
    for (const auto& [name, kind, count] : commands) {
        if (options.command != name)
            continue;
        if (args.size() != count) {
            *error = QStringLiteral("%1 takes %2 argument(s)").arg(name).arg(count);
            return std::nullopt;
        }
        CliCommand command;
        command.kind = kind;
        const bool localFirst = kind == CliCommand::Put || kind == CliCommand::Update;
        const QString url = localFirst ? args.at(1) : args.at(0);
        auto site = parseSiteAddress(url, programDir, error);
        if (!site)
            return std::nullopt;
        command.site = *site;
        // Site paths have no trailing "/" except the root.
        while (command.site.path.size() > 1 && command.site.path.endsWith(QLatin1Char('/')))
            command.site.path.chop(1);
        if (kind == CliCommand::Get) {
            command.localPath = args.at(1);
            if (!QFileInfo(command.localPath).isDir()) {
                *error = QStringLiteral("not a local folder: ") + command.localPath;
                return std::nullopt;
            }
        } else if (kind == CliCommand::Put) {
            command.localPath = args.at(0);
            if (!QFileInfo::exists(command.localPath)) {
                *error = QStringLiteral("no such local file or folder: ") + command.localPath;
                return std::nullopt;
            }
        } else if (kind == CliCommand::Update) {
            command.localPath = args.at(0);
            if (!QFileInfo(command.localPath).isDir()) {
                *error = QStringLiteral("not a local folder: ") + command.localPath;
                return std::nullopt;
            }
        } else if (kind == CliCommand::Rename) {
            const QString& target = args.at(1);
            const qsizetype slash = command.site.path.lastIndexOf(QLatin1Char('/'));
            command.newPath = target.startsWith(QLatin1Char('/'))
                                  ? target
                                  : command.site.path.left(slash + 1) + target;
        }
        if ((kind == CliCommand::Remove || kind == CliCommand::Rename ||
             kind == CliCommand::MakeFolder) &&
            command.site.path == QLatin1String("/")) {
            *error = QStringLiteral("the site root cannot be changed that way");
            return std::nullopt;
        }
        return command;
    }
    *error = QStringLiteral("unknown command ") + options.command;
    return std::nullopt;
}
