// The development server: `savorlark-devserver --port P --data DIR [--fixed-code C]
// [--salt S] [--record FILE] [--host ADDRESS] [--token-seconds N] [--max-body-mib M]
// [--update-notice FILE]`. Listens on 127.0.0.1 unless --host says
// otherwise.
#include "dev_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

// Turns the command line into DevServer::Options, starts the server and stays in the event loop.
// Exit code 2 means an option value was refused, 1 that the server could not listen; otherwise the
// code is the event loop's.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(u"Development server for the account and sync calls (not for production)"_s);
  parser.addHelpOption();
  parser.addOption({u"port"_s, u"Port to listen on (0: any free port)"_s, u"P"_s, u"0"_s});
  parser.addOption({u"data"_s, u"Folder of the server's database (none: in memory)"_s, u"DIR"_s});
  parser.addOption({u"fixed-code"_s, u"The verification code that registration accepts"_s, u"C"_s});
  parser.addOption({u"salt"_s, u"Request-signing salt (default: the program's)"_s, u"S"_s});
  parser.addOption({u"record"_s, u"Append each request (secrets blanked) to this file"_s, u"FILE"_s});
  parser.addOption({u"host"_s, u"Address to listen on"_s, u"ADDRESS"_s, u"127.0.0.1"_s});
  parser.addOption({u"token-seconds"_s, u"Sign-ins expire after N seconds (0: never)"_s, u"N"_s, u"0"_s});
  // The default is derived from the header's byte constant (268435456 / 1048576 = 256), so the
  // help text follows if that constant changes.
  parser.addOption({u"max-body-mib"_s, u"Largest request body read, in MiB"_s, u"M"_s,
                    QString::number(DevServer::kDefaultMaxBodyBytes / (1024 * 1024))});
  parser.addOption({u"update-notice"_s, u"A JSON file holding the update notice the server offers"_s, u"FILE"_s});
  // Ends the process itself on --help or an unknown option, so the code below sees only known
  // options.
  parser.process(app);

  DevServer::Options options;
  options.dataDir = parser.value(u"data"_s);
  options.fixedCode = parser.value(u"fixed-code"_s);
  options.signSalt = parser.value(u"salt"_s);
  options.recordFile = parser.value(u"record"_s);
  bool ok = false;
  options.tokenSeconds = parser.value(u"token-seconds"_s).toLongLong(&ok);
  // Without the ok check, text such as "abc" would convert to 0, which means sign-ins never
  // expire.
  if (!ok || options.tokenSeconds < 0) {
    std::fprintf(stderr, "invalid --token-seconds\n");
    return 2;
  }
  const qint64 mib = parser.value(u"max-body-mib"_s).toLongLong(&ok);
  // The range is checked before the multiplication below: 4096 MiB is 4294967296 bytes, which
  // needs the 64-bit type.
  if (!ok || mib < 1 || mib > 4096) {
    std::fprintf(stderr, "invalid --max-body-mib (1 to 4096)\n");
    return 2;
  }
  options.maxBodyBytes = mib * 1024 * 1024;
  // Without the option the optional stays unset, meaning no notice; an empty file still sets it,
  // to an empty array.
  if (parser.isSet(u"update-notice"_s)) {
    QFile notice(parser.value(u"update-notice"_s));
    if (!notice.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read --update-notice\n");
      return 2;
    }
    options.updateNotice = notice.read(64 * 1024);
  }
  DevServer server(options);
  const QHostAddress address(parser.value(u"host"_s));
  // QHostAddress parses numeric addresses and looks up no names, so "localhost" ends here too.
  if (address.isNull()) {
    std::fprintf(stderr, "invalid --host\n");
    return 2;
  }
  if (!address.isLoopback())
    std::fprintf(stderr, "warning: listening beyond loopback on %s\n", qPrintable(address.toString()));
  // With port 0 the system picks one, so the line printed below must use the returned port, not
  // the option.
  const quint16 port = server.start(quint16(parser.value(u"port"_s).toUInt()), address);
  if (port == 0) {
    std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(u"port"_s)));
    return 1;
  }
  // The first line tells a caller (scripts, tests) where the server is.
  std::printf("listening http://%s:%u/v2/\n", qPrintable(address.toString()), unsigned(port));
  // Stdout into a pipe is usually block-buffered and exec() keeps running, so without the flush a
  // waiting script might not see the address.
  std::fflush(stdout);
  return app.exec();
}
