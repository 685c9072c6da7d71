#include "app/cli_options.h"

#include <QUrl>

QString cliUsage() {
    return QStringLiteral(
        "usage: corvane-cli [--home DIR] [-v] [--yes] pwd ftp://user:pass@host:port/path\n"
        "  pwd   log in, print the folder the server reports, log out\n"
        "  -v    print the control connection's transcript on stderr\n"
        "  --yes answer Yes to the program's questions (default No)\n");
}

std::optional<CliOptions> parseCliOptions(const QStringList& args, QString* error) {
    CliOptions options;
    int i = 0;
    for (; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--home")) {
            if (++i >= args.size()) {
                *error = QStringLiteral("--home needs a folder");
                return std::nullopt;
            }
            options.home = args.at(i);
        } else if (a == QLatin1String("-v")) {
            options.verbose = true;
        } else if (a == QLatin1String("--yes")) {
            options.yes = true;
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

std::optional<SiteAddress> parseSiteAddress(const QString& text, QString* error) {
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("ftp") || url.host().isEmpty()) {
        *error = QStringLiteral("not an ftp:// address: ") + text;
        return std::nullopt;
    }
    SiteAddress site;
    site.host = url.host();
    site.port = url.port(21);
    site.user = url.userName(QUrl::FullyDecoded);
    site.password = url.password(QUrl::FullyDecoded);
    if (site.user.isEmpty())
        site.user = QStringLiteral("anonymous");
    site.path = url.path(QUrl::FullyDecoded);
    if (site.path.isEmpty())
        site.path = QStringLiteral("/");
    return site;
}
