// corvane-cli as a user runs it, against a real server.
#include "cli_run.h"
#include "core/sites/site_store.h"
#include "file_bytes.h"
#include "pyftpd_server.h"
#include "scripted_peer.h"
#include "scripted_prompts.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A port of 127.0.0.1 where nothing listens (taken and let go at once).
quint16 freeLocalPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

void writeDated(const QString& path, const QByteArray& bytes, const QDateTime& when) {
    writeBytes(path, bytes);
    QFile f(path);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(when, QFileDevice::FileModificationTime);
}

class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start());
        url = server.url();
    }
    QStringList base() const { return {"--home", home.path()}; }

    PyFtpdServer server;
    QTemporaryDir home;
    QTemporaryDir local;
    QString url;
};

} // namespace

TEST_F(Cli, UsageErrorsExitWith2) {
    EXPECT_EQ(cli({}).exitCode, 2);
    EXPECT_EQ(cli(base() << "frobnicate" << url).exitCode, 2);
    EXPECT_EQ(cli(base() << "get" << url + "/x").exitCode, 2);
    EXPECT_EQ(cli(base() << "ls"
                         << "http://example.invalid/")
                  .exitCode,
              2);
    EXPECT_EQ(cli(base() << "get" << url + "/x" << local.path() + "/no-such-dir").exitCode, 2);
}

TEST_F(Cli, GetPutListAndManageATree) {
    writeBytes(server.root() + QString::fromUtf8("/pub/数据/a.txt"), "alpha");
    writeBytes(server.root() + "/pub/big.bin", QByteArray(200000, 'b'));

    CliRun ls = cli(base() << "ls" << url + "/pub");
    EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains("big.bin"));
    EXPECT_TRUE(ls.out.contains(QString::fromUtf8("数据")));

    CliRun get = cli(base() << "-v"
                            << "get" << url + "/pub" << local.path());
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + QString::fromUtf8("/pub/数据/a.txt")), "alpha");
    EXPECT_EQ(readBytes(local.path() + "/pub/big.bin"), QByteArray(200000, 'b'));
    EXPECT_TRUE(get.err.contains(QString::fromUtf8("所有操作已成功完成！")));
    EXPECT_TRUE(get.err.contains("C:\nPASS ******\n")) << "the transcript, password masked";

    writeBytes(local.path() + "/up/one file.txt", "one");
    CliRun up = cli(base() << "put" << local.path() + "/up" << url + "/pub");
    EXPECT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_EQ(readBytes(server.root() + "/pub/up/one file.txt"), "one");

    EXPECT_EQ(cli(base() << "mkdir" << url + "/pub/made").exitCode, 0);
    EXPECT_TRUE(QFileInfo(server.root() + "/pub/made").isDir());
    EXPECT_EQ(cli(base() << "mv" << url + "/pub/made"
                         << "moved")
                  .exitCode,
              0);
    EXPECT_TRUE(QFileInfo(server.root() + "/pub/moved").isDir());
    EXPECT_EQ(cli(base() << "rm" << url + "/pub").exitCode, 0);
    EXPECT_FALSE(QFileInfo::exists(server.root() + "/pub"));
}

TEST_F(Cli, FailuresExitWith1AndSayWhy) {
    CliRun missing = cli(base() << "get" << url + "/nothing-here" << local.path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("/nothing-here")) << missing.err.toStdString();

    const QString badUrl =
        QStringLiteral("ftp://%1:wrong@127.0.0.1:%2/").arg(PyFtpdServer::User).arg(server.port());
    CliRun rejected = cli(base() << "ls" << badUrl);
    EXPECT_EQ(rejected.exitCode, 1);
    // The program's text, where, the server's words and what to do.
    EXPECT_EQ(rejected.err.trimmed().split('\n'),
              (QStringList{QString::fromUtf8("用户信息无效！"),
                           QString::fromUtf8("服务器：127.0.0.1:%1").arg(server.port()),
                           QString::fromUtf8("服务器回答：530 Authentication failed."),
                           QString::fromUtf8("请在“站点属性”中检查用户名和密码。")}))
        << "the reason, not a hang-up: " << rejected.err.toStdString();

    // Addresses that are none fail at once, and the command still ends.
    CliRun nowhere = cli(base() << "ls"
                                << "ftp://u:p@300.1.1.1/");
    EXPECT_EQ(nowhere.exitCode, 1);
    EXPECT_TRUE(nowhere.err.startsWith(QString::fromUtf8("不能连接服务器！\n服务器：300.1.1.1:21")))
        << nowhere.err.toStdString();
    // Nothing listens: the system says so.
    const quint16 closedPort = freeLocalPort();
    CliRun refused =
        cli(base() << "ls" << QStringLiteral("ftp://u:p@127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QString::fromUtf8("原因：Connection refused")))
        << refused.err.toStdString();
    ScriptedPrompts quiet;
    SiteRecord dot = SiteRecord::withDefaults();
    dot.name = "dot";
    dot.address = ".";
    ASSERT_TRUE(SiteStore::save(home.path() + "/ftpsite.dat", {dot}, 1, quiet));
    CliRun dotted = cli(base() << "ls"
                               << "dot:/");
    EXPECT_EQ(dotted.exitCode, 1) << dotted.err.toStdString();
}

// add-site keeps the store readable: a comma in the password would make
// it two fields when read again; a port beyond 16 bits is refused, not
// wrapped, whether typed or found in the store.
TEST_F(Cli, AddSiteAppliesTheFieldRulesAndPortsNeverWrap) {
    const QString store = home.path() + "/ftpsite.dat";
    CliRun comma = cli(base() << "add-site"
                              << "s"
                              << "ftp://u:p%2Css@127.0.0.1:21/");
    EXPECT_EQ(comma.exitCode, 2);
    EXPECT_TRUE(comma.err.contains(QString::fromUtf8("用户密码不能含有逗号（,）！")))
        << comma.err.toStdString();
    EXPECT_FALSE(QFile::exists(store));
    EXPECT_EQ(cli(base() << "add-site"
                         << "s"
                         << "ftp://u:p@127.0.0.1:70000/")
                  .exitCode,
              2);

    ScriptedPrompts quiet;
    SiteRecord wide = SiteRecord::withDefaults();
    wide.name = "wide";
    wide.address = "127.0.0.1";
    wide.port = QString::number(65536 + server.port()); // wraps to the server's port
    ASSERT_TRUE(SiteStore::save(store, {wide}, 1, quiet));
    CliRun ls = cli(base() << "ls"
                           << "wide:/");
    EXPECT_EQ(ls.exitCode, 2) << ls.err.toStdString();
    EXPECT_TRUE(ls.err.contains(QString::fromUtf8("连接端口必须是1到65535之间的数字！")));

    // A store with a line that is no site is not saved over.
    QByteArray damaged = SiteStore::plainText({wide}) + "no commas in this line\r\n";
    writeBytes(store, damaged);
    CliRun add = cli(base() << "add-site"
                            << "new" << url + "/");
    EXPECT_EQ(add.exitCode, 1);
    EXPECT_TRUE(add.err.contains(QString::fromUtf8("站点列表文件已损坏，没有保存：") + store))
        << add.err.toStdString();
    EXPECT_EQ(readBytes(store), damaged);
}

// Control characters in listed names never reach the terminal as they are.
TEST_F(Cli, ControlCharactersInNamesAreShownEscaped) {
    writeBytes(server.root() + QStringLiteral("/esc/a\x1b[2Jb\x07"
                                              "c.txt"),
               "x");
    CliRun ls = cli(base() << "ls" << url + "/esc");
    EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains("a\\x1B[2Jb\\x07c.txt")) << ls.out.toStdString();
    EXPECT_FALSE(ls.out.contains(QChar(0x1B)));
    EXPECT_FALSE(ls.out.contains(QChar(0x07)));
}

TEST_F(Cli, DefinedSitesByName) {
    SiteRecord demo = SiteRecord::withDefaults();
    demo.name = QString::fromUtf8("演示站点");
    demo.address = "127.0.0.1";
    demo.port = QString::number(server.port());
    demo.user = PyFtpdServer::User;
    demo.password = PyFtpdServer::Password;
    ScriptedPrompts prompts;
    ASSERT_TRUE(SiteStore::save(home.filePath("ftpsite.dat"), {demo}, 1, prompts));
    writeBytes(server.root() + "/pub/x.txt", "x");

    CliRun sites = cli(base() << "sites");
    EXPECT_EQ(sites.exitCode, 0);
    EXPECT_TRUE(sites.out.startsWith(QString::fromUtf8("演示站点\t127.0.0.1:%1\t%2\t/")
                                         .arg(server.port())
                                         .arg(PyFtpdServer::User)))
        << sites.out.toStdString();

    // add-site defines one more; a name taken already is refused.
    const QString address = server.url("/pub");
    EXPECT_EQ(cli(base() << "add-site" << QString::fromUtf8("乙站") << address).exitCode, 0);
    EXPECT_EQ(cli(base() << "add-site" << QString::fromUtf8("乙站") << address).exitCode, 1);
    const auto stored = SiteStore::load(home.filePath("ftpsite.dat"));
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored.at(1).startFolder, "/pub");
    EXPECT_EQ(stored.at(1).password, PyFtpdServer::Password);
    CliRun pwd = cli(base() << "pwd" << QString::fromUtf8("乙站:/pub"));
    EXPECT_EQ(pwd.out.trimmed(), "/pub") << pwd.err.toStdString();

    CliRun ls = cli(base() << "ls" << QString::fromUtf8("演示站点:/pub"));
    EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
    EXPECT_TRUE(ls.out.contains("x.txt"));
    EXPECT_EQ(cli(base() << "ls"
                         << "nosuchsite:/pub")
                  .exitCode,
              2);
}

TEST_F(Cli, ProxySettingsOfTheProgramFolderAreUsed) {
    // A "proxy" that is the server itself: the login must then come as
    // USER user@host:port, which pyftpdlib rejects.
    QFile ini(home.filePath("corvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[CONNECT]\r\nMODEL=PROXY\r\nPROXYHOST=127.0.0.1\r\nPROXYPORT=%1\r\n")
                  .arg(server.port())
                  .toLatin1());
    ini.close();
    CliRun run = cli(base() << "-v"
                            << "pwd"
                            << "ftp://tester:secret@ftp.example.test:2121/");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains("USER tester@ftp.example.test:2121")) << run.err.toStdString();
}

TEST_F(Cli, PathsAreJoinedWhateverSlashesTheUserTypes) {
    writeBytes(local.path() + "/dir/a.txt", "a");
    writeBytes(local.path() + "/file.txt", "f");
    QDir().mkpath(server.root() + "/pub");
    writeBytes(server.root() + "/pub/dir/a.txt", "old contents");

    CliRun folder = cli(base() << "put" << local.path() + "/dir//" << url + "/pub/");
    EXPECT_EQ(folder.exitCode, 0) << folder.err.toStdString();
    EXPECT_EQ(readBytes(server.root() + "/pub/dir/a.txt"), "a");
    CliRun file = cli(base() << "put" << local.path() + "/dir/../file.txt" << url + "/pub");
    EXPECT_EQ(file.exitCode, 0) << file.err.toStdString();
    EXPECT_EQ(readBytes(server.root() + "/pub/file.txt"), "f");
    EXPECT_FALSE(QFileInfo::exists(server.root() + "/pubfile.txt"));

    CliRun back = cli(base() << "get" << url + "/pub/file.txt" << local.path() + "/dir/");
    EXPECT_EQ(back.exitCode, 0) << back.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/dir/file.txt"), "f");
}

TEST_F(Cli, EmptyFilesAndFilesOf4GiBAndMoreGoBothWays) {
    writeBytes(local.path() + "/empty.txt", "");
    CliRun up = cli(base() << "put" << local.path() + "/empty.txt" << url + "/");
    EXPECT_EQ(up.exitCode, 0) << up.err.toStdString();
    EXPECT_TRUE(QFileInfo(server.root() + "/empty.txt").isFile());
    CliRun down = cli(base() << "get" << url + "/empty.txt" << local.path() + "/");
    EXPECT_EQ(down.exitCode, 0) << down.err.toStdString();

    // Sparse, with its last bytes marked: a size cut to 32 bits would lose
    // them.
    const qint64 size = (qint64(4) << 30) + 7;
    const QString huge = local.path() + "/huge.iso";
    writeSparse(huge, size - 7);
    {
        QFile tail(huge);
        ASSERT_TRUE(tail.open(QIODevice::Append));
        ASSERT_EQ(tail.write("tail!!!"), 7);
    }
    const auto tailOf = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.seek(f.size() - 7) ? f.read(7) : QByteArray();
    };
    QDir().mkpath(server.root() + "/in");
    CliRun put = cli(base() << "put" << huge << url + "/in");
    EXPECT_EQ(put.exitCode, 0) << put.err.toStdString();
    EXPECT_EQ(QFileInfo(server.root() + "/in/huge.iso").size(), size);
    EXPECT_EQ(tailOf(server.root() + "/in/huge.iso"), "tail!!!");
    QFile::remove(huge);
    CliRun get = cli(base() << "get" << url + "/in/huge.iso" << local.path() + "/");
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(QFileInfo(huge).size(), size);
    EXPECT_EQ(tailOf(huge), "tail!!!");
}

TEST_F(Cli, SkippedItemsEndWithASummaryAndStatus3) {
    writeBytes(server.root() + "/tree/small.txt", "small");
    writeBytes(server.root() + "/tree/a\\b.txt", "a backslash steps out on some disks");
    CliRun get = cli(base() << "get" << url + "/tree" << local.path());
    EXPECT_EQ(get.exitCode, 3) << get.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/tree/small.txt"), "small");
    EXPECT_TRUE(get.err.contains(
        QString::fromUtf8("以下1项没有传送：\n  文件名不安全，跳过：/tree/a\\b.txt")))
        << get.err.toStdString();
}

TEST(CliAgainstAScriptedServer, AControlConnectionCutMidTransferSaysWhyAndWhereTheTaskIs) {
    QTemporaryDir home;
    QTemporaryDir local;
    ScriptedPeer p;
    p.greetAndLogin("u", "p", "/pub");
    p.typeAndPort("A");
    p.on("LIST", "150 listing").openData("-rw-r--r-- 1 o g 9000 Mar 10 12:01 f.bin\r\n");
    p.send("226 done\r\n");
    p.typeAndPort("I");
    p.on("RETR /pub/f.bin", "150 opening").close(); // the server goes away
    p.start();
    CliRun run =
        cli({"--home", home.path(), "--active", "--encoding", "gbk", "get",
             QStringLiteral("ftp://u:p@127.0.0.1:%1/pub/f.bin").arg(p.port()), local.path()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("与服务器的连接已经中断，请重新连接！")))
        << run.err.toStdString();
    const QStringList tasks = QDir(home.path()).entryList({"*.npm"});
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("传送中断，任务已保存在：") + home.path() + "/" +
                                 tasks.first()))
        << run.err.toStdString();
    p.waitDone();
}

TEST_F(Cli, AFolderOfTwelveThousandFilesIsListed) {
    // Beyond the 640 KiB (about 10,400 entries) listings were once cut at.
    const QString folder = server.root() + "/logs";
    QDir().mkpath(folder);
    for (int i = 0; i < 12000; ++i) {
        QFile f(folder + QStringLiteral("/access-%1.log").arg(i, 5, 10, QLatin1Char('0')));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    CliRun ls = cli(base() << "ls" << url + "/logs");
    EXPECT_EQ(ls.exitCode, 0) << ls.err.toStdString();
    EXPECT_EQ(ls.out.count('\n'), 12000);
    EXPECT_TRUE(ls.out.contains("access-11999.log"));
}

// A site folder made to match a local one: first as a preview that changes
// nothing, then for real.
TEST_F(Cli, UpdateMakesTheSiteFolderMatchTheLocalFolder) {
    const QString web = server.root() + "/web";
    const QString mine = local.path() + "/web";
    const QDateTime old(QDate(2020, 1, 1), QTime(8, 0), QTimeZone::utc());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Same on both sides, the local copy older: left alone.
    writeDated(web + "/keep.txt", "same", now);
    writeDated(mine + "/keep.txt", "same", old);
    // Same size, the local copy newer: uploaded.
    writeDated(web + "/older.txt", "aaaaa", old);
    writeDated(mine + "/older.txt", "bbbbb", now);
    // Only on the site: deleted, a whole folder with its contents.
    writeBytes(web + "/stale.txt", "stale");
    writeBytes(web + "/gone/x.txt", "x");
    writeBytes(web + "/gone/deep/y.txt", "y");
    // On both sides, with a new file inside.
    writeDated(web + "/both/z.txt", "z", now);
    writeDated(mine + "/both/z.txt", "z", old);
    writeBytes(mine + "/both/added.txt", "added");
    // Only local: uploaded, a folder tree with it.
    writeBytes(mine + QString::fromUtf8("/新 文件.txt"), "new");
    writeBytes(mine + "/newdir/n1.txt", "n1");
    writeBytes(mine + "/newdir/inner/n2.txt", QByteArray(70000, 'n'));
    writeBytes(mine + "/newdir/empty", "");

    const QMap<QString, QByteArray> before = digests(web);
    CliRun preview = cli(base() << "--dry-run"
                                << "update" << mine << url + "/web");
    EXPECT_EQ(preview.exitCode, 0) << preview.err.toStdString();
    const QStringList lines = preview.out.split('\n', Qt::SkipEmptyParts);
    for (const char* step : {"STOR /web/older.txt", "DELE /web/stale.txt", "DELE /web/gone/x.txt",
                             "DELE /web/gone/deep/y.txt", "RMD  /web/gone/deep", "RMD  /web/gone",
                             "STOR /web/both/added.txt", "MKD  /web/newdir",
                             "STOR /web/newdir/inner/n2.txt", "STOR /web/newdir/empty"})
        EXPECT_TRUE(lines.contains(QString::fromUtf8(step))) << step << "\n"
                                                             << preview.out.toStdString();
    EXPECT_FALSE(preview.out.contains("keep.txt")) << preview.out.toStdString();
    EXPECT_LT(lines.indexOf("DELE /web/gone/deep/y.txt"), lines.indexOf("RMD  /web/gone/deep"));
    EXPECT_LT(lines.indexOf("RMD  /web/gone/deep"), lines.indexOf("RMD  /web/gone"));
    EXPECT_LT(lines.indexOf("MKD  /web/newdir"), lines.indexOf("MKD  /web/newdir/inner"));
    EXPECT_LT(lines.indexOf("MKD  /web/newdir/inner"),
              lines.indexOf("STOR /web/newdir/inner/n2.txt"));
    EXPECT_EQ(digests(web), before) << "a preview changes nothing";

    CliRun update = cli(base() << "update" << mine << url + "/web");
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    EXPECT_TRUE(update.err.contains(QString::fromUtf8("目录更新操作成功完成！")))
        << update.err.toStdString();
    EXPECT_EQ(digests(web), digests(mine));
    EXPECT_FALSE(QFileInfo::exists(web + "/gone"));
    EXPECT_TRUE(QDir(home.path()).entryList({"*.npm"}).isEmpty()) << "the task file is gone";

    // Nothing left to do: it ends at once, with the same message.
    CliRun again = cli(base() << "-v"
                              << "update" << mine << url + "/web");
    EXPECT_EQ(again.exitCode, 0);
    EXPECT_FALSE(again.err.contains("STOR ")) << again.err.toStdString();
}

namespace {

// A local link that leads out of the chosen folder is followed, as an upload
// follows it, and named.
TEST_F(Cli, AnUpdateNamesALinkLeadingOutOfItsFolder) {
    QTemporaryDir outside;
    writeBytes(outside.path() + "/o.txt", "from elsewhere");
    const QString mine = local.path() + "/mine";
    writeBytes(mine + "/inside.txt", "inside");
    ASSERT_TRUE(QFile::link(outside.path(), mine + "/ext"));
    QDir().mkpath(server.root() + "/web");
    CliRun update = cli(base() << "-v"
                               << "update" << mine << url + "/web");
    EXPECT_EQ(update.exitCode, 0) << update.err.toStdString();
    EXPECT_EQ(readBytes(server.root() + "/web/ext/o.txt"), "from elsewhere");
    EXPECT_TRUE(update.err.contains(
        QString::fromUtf8("链接 %1 指向所选目录之外（%2），按它指向的内容更新。")
            .arg(mine + "/ext", QFileInfo(outside.path()).canonicalFilePath())))
        << update.err.toStdString();
}

// A download cut off by the server going away, with its task file kept.
struct CutDownload {
    QString taskName;
    bool ok = false;
};

CutDownload cutDownload(PyFtpdServer& server, const QString& url, const QString& home,
                        const QString& local, const QString& file, qint64 cutAt) {
    QProcess get;
    get.start(QStringLiteral(CORVANE_CLI_PATH),
              {"--home", home, "get",
               url + "/" + QString::fromLatin1(QUrl::toPercentEncoding(file)), local});
    CutDownload cut;
    const QString path = local + "/" + file;
    const bool started = waitUntil([&] { return QFileInfo(path).size() >= cutAt; }, 20000);
    server.kill();
    get.waitForFinished(20000);
    const QString err = QString::fromUtf8(get.readAllStandardError());
    const QStringList tasks = QDir(home).entryList({"*.npm"}, QDir::Files);
    cut.ok = started && get.exitCode() == 1 && tasks.size() == 1 &&
             err.contains(QString::fromUtf8("任务已保存在："));
    cut.taskName = tasks.value(0);
    return cut;
}

} // namespace

// The server dies mid-download and comes back: the task is listed and
// resumed where it stopped, byte-exact, and its file is gone afterwards.
TEST(CliResume, ADownloadCutOffIsResumedWhereItStopped) {
    PyFtpdServer server({"--throttle", "300000"});
    ASSERT_TRUE(server.start());
    const QByteArray content = patternedBytes(900000, 11);
    writeBytes(server.root() + "/big file.bin", content);
    QTemporaryDir home, local;
    const QString url = server.url();
    const CutDownload cut =
        cutDownload(server, url, home.path(), local.path(), "big file.bin", 200000);
    ASSERT_TRUE(cut.ok);
    const qint64 partial = QFileInfo(local.path() + "/big file.bin").size();
    ASSERT_LT(partial, content.size());

    CliRun tasks = cli({"--home", home.path(), "tasks"});
    EXPECT_EQ(tasks.exitCode, 0);
    EXPECT_TRUE(tasks.out.startsWith(cut.taskName + "\t")) << tasks.out.toStdString();
    EXPECT_TRUE(tasks.out.contains("big file.bin")) << "the description names the file";

    ASSERT_TRUE(server.restart());
    CliRun resume = cli({"--home", home.path(), "-v", "resume", cut.taskName});
    EXPECT_EQ(resume.exitCode, 0) << resume.err.toStdString();
    EXPECT_TRUE(resume.err.contains(QStringLiteral("REST %1").arg(partial)))
        << resume.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/big file.bin"), content);
    EXPECT_TRUE(QDir(home.path()).entryList({"*.npm"}).isEmpty());
}

// The same against pyftpdlib as it comes, which restarts only in binary
// mode: the resume still continues after the bytes on disk.
TEST(CliResume, ACutDownloadGoesOnAgainstAStockServer) {
    PyFtpdServer server({"--stock", "--throttle", "300000"});
    ASSERT_TRUE(server.start());
    const QByteArray content = patternedBytes(900000, 17);
    writeBytes(server.root() + "/stock.bin", content);
    QTemporaryDir home, local;
    const QString url = server.url();
    const CutDownload cut =
        cutDownload(server, url, home.path(), local.path(), "stock.bin", 200000);
    ASSERT_TRUE(cut.ok);
    const qint64 partial = QFileInfo(local.path() + "/stock.bin").size();

    ASSERT_TRUE(server.restart());
    CliRun resume = cli({"--home", home.path(), "-v", "resume", cut.taskName});
    EXPECT_EQ(resume.exitCode, 0) << resume.err.toStdString();
    EXPECT_TRUE(resume.err.contains(QStringLiteral("REST %1").arg(partial)))
        << resume.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/stock.bin"), content);
}

// A server that hangs up after every second file: each resume goes on
// after the files already fetched, so the tree is whole after a few.
TEST(CliResume, ATreeCutAgainAndAgainCompletesByResuming) {
    PyFtpdServer server({"--cut-after", "2"});
    ASSERT_TRUE(server.start());
    for (int i = 0; i < 7; ++i)
        writeBytes(server.root() + QStringLiteral("/tree/f%1.txt").arg(i),
                   patternedBytes(1000 + i, i));
    QTemporaryDir home, local;
    CliRun get = cli({"--home", home.path(), "get", server.url("/tree"), local.path()});
    ASSERT_EQ(get.exitCode, 1) << get.err.toStdString();
    int resumes = 0;
    QString said;
    for (; resumes < 6; ++resumes) {
        const QStringList tasks = QDir(home.path()).entryList({"*.npm"}, QDir::Files);
        if (tasks.isEmpty())
            break;
        ASSERT_EQ(tasks.size(), 1);
        said += cli({"--home", home.path(), "-v", "resume", tasks.first()}).err;
    }
    EXPECT_LE(resumes, 4) << "every resume fetches what is still missing\n" << said.toStdString();
    EXPECT_EQ(digests(local.path() + "/tree"), digests(server.root() + "/tree"));
}

// The site's file changed while the task waited: it is fetched again whole,
// and the transcript says so.
TEST(CliResume, AFileChangedOnTheSiteIsFetchedAgainWhole) {
    PyFtpdServer server({"--throttle", "300000"});
    ASSERT_TRUE(server.start());
    writeBytes(server.root() + "/f.bin", patternedBytes(700000, 12));
    QTemporaryDir home, local;
    const QString url = server.url();
    const CutDownload cut = cutDownload(server, url, home.path(), local.path(), "f.bin", 150000);
    ASSERT_TRUE(cut.ok);
    const QByteArray changed = patternedBytes(350000, 13);
    writeBytes(server.root() + "/f.bin", changed);

    ASSERT_TRUE(server.restart());
    CliRun resume = cli({"--home", home.path(), "-v", "resume", cut.taskName});
    EXPECT_EQ(resume.exitCode, 0) << resume.err.toStdString();
    EXPECT_TRUE(resume.err.contains(QString::fromUtf8("站点上的文件已改变，重新从头下载：/f.bin")))
        << resume.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/f.bin"), changed);
}

// A task file cut short is refused with a clear message and left in place.
TEST(CliResume, ADamagedTaskFileIsRefusedAndKept) {
    PyFtpdServer server({"--throttle", "300000"});
    ASSERT_TRUE(server.start());
    writeBytes(server.root() + "/f.bin", patternedBytes(700000, 14));
    QTemporaryDir home, local;
    const QString url = server.url();
    const CutDownload cut = cutDownload(server, url, home.path(), local.path(), "f.bin", 150000);
    ASSERT_TRUE(cut.ok);
    const QString task = home.path() + "/" + cut.taskName;
    const QByteArray whole = readBytes(task);
    writeBytes(task, whole.left(whole.size() - 6)); // the item lists cut off

    ASSERT_TRUE(server.restart());
    CliRun resume = cli({"--home", home.path(), "resume", cut.taskName});
    EXPECT_EQ(resume.exitCode, 1);
    EXPECT_TRUE(resume.err.contains(QString::fromUtf8("任务文件已损坏，不能续传")))
        << resume.err.toStdString();
    EXPECT_TRUE(resume.err.contains(QString::fromUtf8("操作恢复失败！")));
    EXPECT_EQ(readBytes(task), whole.left(whole.size() - 6)) << "left as it was";
}

// A large file over several connections from the command line.
TEST_F(Cli, GetWithSegmentsIsByteExact) {
    const QByteArray content = patternedBytes(1200003, 15);
    writeBytes(server.root() + "/large.bin", content);
    CliRun get = cli(base() << "--segments"
                            << "4"
                            << "get" << url + "/large.bin" << local.path());
    EXPECT_EQ(get.exitCode, 0) << get.err.toStdString();
    EXPECT_EQ(readBytes(local.path() + "/large.bin"), content);
    EXPECT_FALSE(QFile::exists(local.path() + "/large.bin.cftp"));
    EXPECT_FALSE(QFile::exists(local.path() + "/large.bin.cnpm"));
    EXPECT_EQ(cli(base() << "--segments"
                         << "9"
                         << "get" << url + "/large.bin" << local.path())
                  .exitCode,
              2);
}

// The server dies in the middle of a folder upload: after its restart the
// task goes on with the file it was sending (after the bytes the site has)
// and the rest of the folder.
TEST(CliResume, AFolderUploadCutOffIsResumed) {
    PyFtpdServer server({"--throttle", "300000"});
    ASSERT_TRUE(server.start());
    QTemporaryDir home, local;
    const QString tree = local.path() + "/up";
    writeBytes(tree + "/a.txt", "first");
    writeBytes(tree + "/big.bin", patternedBytes(1500000, 16));
    writeBytes(tree + "/sub/c.txt", "last");
    const QString url = server.url();
    QProcess put;
    put.start(QStringLiteral(CORVANE_CLI_PATH), {"--home", home.path(), "put", tree, url + "/"});
    const QString sent = server.root() + "/up/big.bin";
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(sent).size() >= 200000; }, 20000));
    server.kill();
    put.waitForFinished(20000);
    EXPECT_EQ(put.exitCode(), 1);
    const QStringList tasks = QDir(home.path()).entryList({"*.npm"}, QDir::Files);
    ASSERT_EQ(tasks.size(), 1);
    ASSERT_LT(QFileInfo(sent).size(), 1500000);

    ASSERT_TRUE(server.restart());
    CliRun resume = cli({"--home", home.path(), "-v", "resume", tasks.first()});
    EXPECT_EQ(resume.exitCode, 0) << resume.err.toStdString();
    EXPECT_TRUE(resume.err.contains("APPE /up/big.bin")) << resume.err.toStdString();
    EXPECT_EQ(digests(server.root() + "/up"), digests(tree));
    EXPECT_TRUE(QDir(home.path()).entryList({"*.npm"}).isEmpty());
}
