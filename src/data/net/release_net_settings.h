#pragma once

#include <QString>

#include <optional>

// The server addresses and the signing salt of the release configuration: build-time
// defaults, then the optional "net.json" of the program's config folder, then (for
// development runs) the SAVORLARK_API_BASE environment variable. An API base must be
// https, or (development builds only) http to a loopback address.
struct ReleaseNetSettings {
  QString apiBaseUrl;
  // The no-state configuration (privacy update time, the importer's rule manifest): build-time,
  // or "noStateConfigUrl" of "net.json", held to the same rule as an API base.
  QString noStateConfigUrl;
  QString signSalt;
  // The version-1 server (asked once before a migration) and its own 21-character salt.
  QString v1ApiBaseUrl;
  QString v1SignSalt;
  // Where the API base came from: "build", "file" or "environment".
  QString apiBaseSource;
  // The web pages' host (user terms, privacy policy): build-time, or "staticPageHost" of
  // "net.json"; held to the same rule as an API base.
  QString staticPageHost;
  // The largest server answer read, in MiB ("maxAnswerMiB", 1 to 4096).
  qint64 maxAnswerMiB = 256;

  static ReleaseNetSettings builtIn();
  // Reads configFolder + "/net.json" when it exists; a value that is not acceptable is
  // ignored with a warning and the earlier one kept.
  static ReleaseNetSettings load(const QString& configFolder);
  // https with a host; in development builds also http to 127.0.0.0/8, ::1 or
  // "localhost" (LoopbackHttp).
  static bool isAcceptableApiBase(const QString& url);
};

// How the App wires the network at start-up (the composition root does this):
//   const auto net = ReleaseNetSettings::load(AppFileManager::instance().configPath());
//   BaseConfig::Fields f; f.apiBaseUrl = net.apiBaseUrl; f.noStateConfigUrl = net.noStateConfigUrl;
//   f.signSalt = net.signSalt; …; IConfig::registerInstance(std::make_shared<BaseConfig>(f));
//   INetApiConfig::registerInstance(std::make_shared<NetApiConfig>(NetApiConfig::Options{
//       &networkAccessManager, net.apiBaseUrl, BaseKvDataData::instance().debugUrl()}));
//   INetApiConfig::instance()->init();
