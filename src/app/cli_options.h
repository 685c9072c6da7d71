#pragma once

#include "core/engine/wire_text.h"
#include "core/platform/data_mode.h"
#include "core/platform/tls_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

// The command line of corvane-cli.
struct CliOptions {
    QString home; // program folder; empty for the default
    bool verbose = false;
    bool traceStates = false;
    bool yes = false;
    bool dryRun = false;              // update: print the plan, change nothing
    int segments = 0;                 // get: connections for a large file; 0: corvane.ini's
    std::optional<DataMode> dataMode; // --active / --passive; none: corvane.ini's
    WireText::Choice encoding = WireText::Choice::Auto; // --encoding
    // --trust: certificates taken for this run though nothing vouches for
    // them (SHA-256 fingerprints, colon-separated upper-case hex).
    QStringList trust;
    QString command;
    QStringList arguments;
};

// A site reached by an ftp:// address.
struct SiteAddress {
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString account;
    QString path;               // "/" when the address names none
    QString encoding;           // a defined site's fixed encoding ("UTF8", "GBK"), else empty
    TlsMode tls = TlsMode::Off; // ftpes:// requires TLS; a defined site says itself
};

struct CliCommand;

std::optional<CliOptions> parseCliOptions(const QStringList& args, QString* error);
// The command and its arguments; nullopt with `error` for a usage error.
// `programDir` holds ftpsite.dat, where SITENAME:/path addresses are found.
std::optional<CliCommand> parseCliCommand(const CliOptions& options, const QString& programDir,
                                          QString* error);
// "ftp://user:pass@host:port/path" (or ftpes:// for explicit TLS), or
// "SITENAME:/path" for a defined site.
std::optional<SiteAddress> parseSiteAddress(const QString& text, const QString& programDir,
                                            QString* error);
QString cliUsage();
// A SHA-256 fingerprint as `openssl x509 -fingerprint -sha256` prints it
// (the "sha256 Fingerprint=" label and letter case optional, colons too);
// empty when `text` is none.
QString normalizedFingerprint(const QString& text);
